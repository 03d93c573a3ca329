#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Floppy-image test helpers: the mtools and dosfstools programs run as child processes, and a
// builder for hand-made (also hostile) images.
namespace vq::test {

struct ToolRun {
    int exit_code = 0;
    QString output; // standard output and standard error together
};

// Bytes from a seeded generator, the same for the same seed.
QByteArray random_bytes(qint64 size, quint32 seed);

// The message of the E that `call` throws; "<nothing thrown>" when it returns.
template <class E, class Call> QString thrown_message(Call call) {
    try {
        call();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<nothing thrown>");
}

// Runs mtools/dosfstools programs with MTOOLS_SKIP_CHECK set.
ToolRun run_tool(const QString& program, const QStringList& args);
// fsck.fat -n finds nothing on the image but what the writer's layout implies (the label only
// in the boot sector, and a cluster owned by each of `empty_files`).
void expect_fsck_clean(const QString& image, const QStringList& empty_files = {});
// The bytes mcopy extracts for ::<name> of the image.
QByteArray mcopy_bytes(const QString& image_path, const QString& name, const QString& scratch_dir);

// A tmpfs of `size` (for example "1m") mounted on `folder` for the life of the object, to provoke a
// full disk. Mounting needs root; mounted() tells whether it worked.
class SmallTmpfs {
public:
    SmallTmpfs(const QString& folder, const QString& size);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// A small image with free geometry: the boot sector fields a reader looks at, one 12-bit FAT
// writer for the first FAT and raw 32-byte root directory slots.
class Fat12TestImage {
public:
    struct Geometry {
        int bytes_per_sector = 512;
        int sectors_per_cluster = 1;
        int reserved_sectors = 1;
        int fat_count = 1;
        int root_entry_count = 16;
        int sectors_per_fat = 1;
        int total_sectors = 16;
    };
    explicit Fat12TestImage(const Geometry& geometry);
    Fat12TestImage() : Fat12TestImage(Geometry{}) {}

    void set_fat(int cluster, int value);
    // Slot i: 11 raw name bytes, attribute, start cluster, size.
    void set_slot(int slot, const QByteArray& raw_name, int attribute, int start_cluster,
                  quint32 size);
    // Fills cluster n with `bytes` (cut or zero-padded to the cluster).
    void fill_cluster(int cluster, const QByteArray& bytes);
    qint64 cluster_offset(int cluster) const;
    qint64 data_offset() const;

    QByteArray& bytes() { return bytes_; }
    QString save(const QString& path) const;

private:
    Geometry geometry_;
    QByteArray bytes_;
};

} // namespace vq::test
