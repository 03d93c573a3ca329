/*
 * Reads the service root and the contact from the INI settings, falls back to the defaults for
 * blank values and checks the result. The defaults pass through the same checks as configured
 * values. A MusicBrainzConfig from load_musicbrainz_config can therefore be used to build
 * addresses and the User-Agent header without checking again.
 */
#include "app/musicbrainz/musicbrainz_config.h"

#include "app/core/errors.h"
#include "app/core/text_rules.h"

#include <QHostAddress>

namespace vq {

namespace {

const QString SECTION = QStringLiteral("MUSICBRAINZ");

[[noreturn]] void refuse(const QString& message) {
    raise_error("ConfigurationError", message);
}

QUrl checked_service_root(const QString& text) {
    QString root = text;
    while (root.endsWith(u'/'))
        root.chop(1);
    const QUrl url(root, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The client appends its path and query to this root as text, so a query or fragment already
    // present would swallow them.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http") ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        refuse(QStringLiteral("MusicBrainz service root '%1' is not an http(s) address of a host")
                   .arg(text));
    if (scheme == u"http" && !is_loopback_host(url.host()))
        refuse(QStringLiteral("MusicBrainz service root '%1' uses plain http; only https is "
                              "allowed outside this computer")
                   .arg(text));
    return url;
}

QString checked_contact(const QString& text) {
    // The contact goes into a request header: no line breaks or other control characters.
    for (const char32_t c : to_code_points(text)) {
        // Refuses codes 0 to 31 and 127, so a tab is refused as well as a line break.
        if (c < 0x20 || c == 0x7F)
            refuse(QStringLiteral("MusicBrainz contact address contains a control character"));
    }
    return text;
}

} // namespace

QByteArray MusicBrainzConfig::user_agent() const {
    return QByteArrayLiteral("KestrowynVorlaquinte/" VQ_APP_VERSION " (") + contact.toUtf8() + ')';
}

bool is_loopback_host(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Only literal addresses are parsed, without a name lookup; a host name other than localhost
    // gives a null address and counts as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

MusicBrainzConfig load_musicbrainz_config(const IniConfig& config) {
    const QString root = strip(
        config.value(SECTION, QStringLiteral("SERVICE_ROOT"), DEFAULT_MUSICBRAINZ_SERVICE_ROOT));
    const QString contact =
        strip(config.value(SECTION, QStringLiteral("CONTACT"), DEFAULT_MUSICBRAINZ_CONTACT));
    return {checked_service_root(root.isEmpty() ? DEFAULT_MUSICBRAINZ_SERVICE_ROOT : root),
            checked_contact(contact.isEmpty() ? DEFAULT_MUSICBRAINZ_CONTACT : contact)};
}

} // namespace vq
