#pragma once

#include "app/core/ini_config.h"

#include <QString>
#include <QUrl>

// Where the MusicBrainz client sends its searches and who it says it is. Both values have code
// defaults and can be set in section [MUSICBRAINZ] of the database's INI files:
//   SERVICE_ROOT = https://musicbrainz.org
//   CONTACT = vorlaquinte@users.invalid
namespace vq {

inline const QString DEFAULT_MUSICBRAINZ_SERVICE_ROOT = QStringLiteral("https://musicbrainz.org");
inline const QString DEFAULT_MUSICBRAINZ_CONTACT = QStringLiteral("vorlaquinte@users.invalid");

struct MusicBrainzConfig {
    QUrl service_root; // scheme, host, optional port and path prefix; no trailing "/"
    QString contact;

    // "KestrowynVorlaquinte/<version> (<contact>)", the version of the CMake project (0.1).
    QByteArray user_agent() const;
};

// Reads and checks the two values. The root must be https; plain http is accepted only for a
// loopback host (127.0.0.0/8, ::1, localhost), so answers are never read unprotected from the
// network. A refused value throws ConfigurationError.
MusicBrainzConfig load_musicbrainz_config(const IniConfig& config);

// True for localhost and for addresses in 127.0.0.0/8 or ::1.
bool is_loopback_host(const QString& host);

} // namespace vq
