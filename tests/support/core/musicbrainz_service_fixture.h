#pragma once

#include "app/database/sql.h"
#include "app/musicbrainz/http_transport.h"
#include "app/musicbrainz/musicbrainz_service.h"
#include "musicbrainz_stand_in.h"
#include "test_environment.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace vq::test {

// The real transport; it notes the time-out each request asked for and, with `timeout_cap_ms`
// set, shortens longer ones, so a stall costs only that long.
class NotingTransport final : public HttpTransport {
public:
    HttpResponse get(const HttpRequest& request) override;

    std::optional<int> timeout_cap_ms;
    std::vector<int> requested_timeouts_ms;

private:
    QtHttpTransport real_;
};

// A fresh database whose INI files point the MusicBrainz client at a local stand-in, and the
// service over both. Test files derive their own suite from it.
class MusicBrainzServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;

    static QByteArray artist_target(const QString& variant);
    std::optional<SqlRow> row(const QString& sql, const QString& key);
    int count_rows(const QString& table);

    TestEnvironment environment_;
    MusicBrainzStandIn stand_in_;
    NotingTransport transport_;
    std::unique_ptr<MusicBrainzService> service_;
};

} // namespace vq::test
