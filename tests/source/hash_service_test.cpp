#include "app/core/errors.h"
#include "app/source/hash_service.h"
#include "app/source/ordered_digest_pipeline.h"
#include "support/core/test_environment.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vq;

namespace {

QString b3sum(const QString& path) {
    QByteArray out;
    EXPECT_EQ(vq::test::run_program("b3sum", {"--no-mmap", path}, &out), 0);
    return QString::fromLatin1(out.left(64));
}

QByteArray pseudo_random_bytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

} // namespace

TEST(HashService, DigestsEqualB3sumAcrossChunkBoundaries) {
    vq::test::TestEnvironment env;
    const qsizetype mib = 1048576;
    const qsizetype sizes[] = {0, 1, 1023, 1024, 1025, mib - 1, mib, mib + 1, 3 * mib + 17};
    QStringList paths;
    for (qsizetype size : sizes) {
        const QString path = env.work() + QStringLiteral("/file-%1.bin").arg(size);
        vq::test::write_file(path, pseudo_random_bytes(size, static_cast<quint32>(size)));
        EXPECT_EQ(HashService::hash_file(path), b3sum(path)) << size;
        paths.append(path);
    }
    // The pipeline hands out the same digests in input order.
    OrderedDigestPipeline pipeline(paths, 3, 2);
    for (const QString& path : paths)
        EXPECT_EQ(pipeline.next(), b3sum(path));
}

TEST(HashService, MissingFileIsNotFoundNamingThePath) {
    vq::test::TestEnvironment env;
    const QString missing = env.work() + QStringLiteral("/gone.mid");
    try {
        HashService::hash_file(missing);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "FileNotFoundError");
        EXPECT_EQ(e.message(), missing);
    }
    // In the pipeline the error surfaces at its own position, after the good digest before it.
    const QString good = vq::test::write_file(env.work() + QStringLiteral("/a.mid"), "abc");
    OrderedDigestPipeline pipeline({good, missing, good});
    EXPECT_EQ(pipeline.next(), b3sum(good));
    EXPECT_THROW(pipeline.next(), Error);
}
