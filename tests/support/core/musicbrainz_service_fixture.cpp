/*
 * Sets up a MusicBrainz service over a real transport and a local server, and offers queries to
 * check what it stored.
 */
#include "musicbrainz_service_fixture.h"

#include "app/database/database_manager.h"
#include "app/musicbrainz/musicbrainz_client.h"

namespace vq::test {

HttpResponse NotingTransport::get(const HttpRequest& request) {
    // Noted before the cap applies: with a cap of 200, a request for 10000 is recorded as 10000
    // but sent with 200.
    requested_timeouts_ms.push_back(request.timeout_ms);
    HttpRequest sent = request;
    if (timeout_cap_ms)
        sent.timeout_ms = std::min(request.timeout_ms, *timeout_cap_ms);
    return real_.get(sent);
}

void MusicBrainzServiceFixture::SetUp() {
    // The database manager must be installed first, because the service is built over it.
    install_database_with_musicbrainz_root(environment_, stand_in_.root());
    service_ = std::make_unique<MusicBrainzService>(database_manager(), transport_);
}

QByteArray MusicBrainzServiceFixture::artist_target(const QString& variant) {
    return "/ws/2/artist/?" + artist_search_query(variant);
}

std::optional<SqlRow> MusicBrainzServiceFixture::row(const QString& sql, const QString& key) {
    return database_manager().session_scope([&](Session& session) {
        return session.fetch_one(sql, {{QStringLiteral("key"), key}});
    });
}

int MusicBrainzServiceFixture::count_rows(const QString& table) {
    return database_manager()
        .session_scope([&](Session& session) {
            return session.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        })
        .toInt();
}

} // namespace vq::test
