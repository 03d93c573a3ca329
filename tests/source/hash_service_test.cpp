/*
 * Checks HashService digests against the external b3sum program, both straight from hash_file and
 * through an OrderedPipeline that computes them ahead. Each test works on files in a temporary
 * environment of its own. The failure tests pin the error kind for a missing file, for a file that
 * keeps changing and for a pipe. The changing-file test drives the reader through a hook that
 * HashService shares between tests, so it has to be cleared again.
 */
#include "app/core/errors.h"
#include "app/core/ordered_pipeline.h"
#include "app/source/hash_service.h"
#include "support/core/named_pipe.h"
#include "support/core/test_environment.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vq;

namespace {

// b3sum prints the digest as 64 hex characters followed by the file name, so the first 64 bytes of
// its output are the digest alone.
QString b3sum(const QString& path) {
    QByteArray out;
    EXPECT_EQ(vq::test::run_program("b3sum", {"--no-mmap", path}, &out), 0);
    return QString::fromLatin1(out.left(64));
}

// The same seed gives the same bytes on each run, so a failing size can be repeated. The buffer
// may start uninitialized because the loop writes all of it.
QByteArray pseudo_random_bytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

// The digest of the i-th of `paths`, as the ingest and the copy execution make them ahead.
std::function<QString(qsizetype)> digest_of(const QStringList& paths) {
    // The list is captured by value, because callers may pass a temporary list that is gone before
    // the pipeline asks for its digests.
    return [paths](qsizetype i) { return HashService::hash_file(paths.at(i)); };
}

} // namespace

TEST(HashService, DigestsEqualB3sumAcrossChunkBoundaries) {
    vq::test::TestEnvironment env;
    const qsizetype mib = 1048576;
    // BLAKE3 hashes in chunks of 1024 bytes, so the sizes sit just below, on and above one chunk
    // and one MiB, with 0 for the empty file and an uneven tail of 17 bytes after 3 MiB.
    const qsizetype sizes[] = {0, 1, 1023, 1024, 1025, mib - 1, mib, mib + 1, 3 * mib + 17};
    QStringList paths;
    for (qsizetype size : sizes) {
        const QString path = env.work() + QStringLiteral("/file-%1.bin").arg(size);
        vq::test::write_file(path, pseudo_random_bytes(size, static_cast<quint32>(size)));
        EXPECT_EQ(HashService::hash_file(path), b3sum(path)) << size;
        paths.append(path);
    }
    // Digests made ahead on a few threads come out in input order.
    OrderedPipeline<QString> pipeline(paths.size(), digest_of(paths), 3, 2);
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
    // The third digest is never asked for, so the pipeline is also destroyed with a position still
    // untaken.
    OrderedPipeline<QString> pipeline(3, digest_of({good, missing, good}));
    EXPECT_EQ(pipeline.next(), b3sum(good));
    EXPECT_THROW(pipeline.next(), Error);
}

TEST(HashService, FileChangingWhileReadIsReadAgainUntilOneVersionIsWhole) {
    vq::test::TestEnvironment env;
    const QString path = vq::test::write_file(env.work() + QStringLiteral("/growing.mid"),
                                              pseudo_random_bytes(3 * 1048576, 7));
    // With changes = 1, the first read is followed by an append and the second is not, so two
    // reads give a digest. With READ_ATTEMPTS changes each attempt is spoilt, and hash_file gives
    // up after exactly that many reads.
    for (const int changes : {1, HashService::READ_ATTEMPTS - 1, HashService::READ_ATTEMPTS}) {
        int reads = 0;
        HashService::set_after_read_hook_for_tests([&](const QString& read_path) {
            if (++reads > changes)
                return;
            QFile file(read_path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("appended while the digest was computed");
        });
        try {
            const QString digest = HashService::hash_file(path);
            EXPECT_LT(changes, HashService::READ_ATTEMPTS);
            EXPECT_EQ(digest, b3sum(path)) << changes;
        } catch (const Error& e) {
            EXPECT_EQ(changes, HashService::READ_ATTEMPTS);
            EXPECT_EQ(e.kind(), HashService::CHANGING_FILE_ERROR);
        }
        EXPECT_EQ(reads, std::min(changes + 1, HashService::READ_ATTEMPTS)) << changes;
    }
    // The hook refers to loop variables that no longer exist here, so it must be removed before
    // anything else hashes a file.
    HashService::set_after_read_hook_for_tests({});
}

TEST(HashService, PipeInAFilesPlaceIsRefusedWithoutWaiting) {
    vq::test::TestEnvironment env;
    // Opening a pipe for reading normally blocks until a writer arrives, so a plain open would
    // hang this test instead of failing it.
    const QString path = env.work() + QStringLiteral("/song.mid");
    const vq::test::NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    try {
        HashService::hash_file(path);
        ADD_FAILURE() << "a pipe was digested";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "OSError");
    }
}
