/*
 * Packs the bytes of finished pages into blocks and moves each full block out to a temporary file.
 * append fills the last block and hands back an Entry with block, offset and size, which read
 * later resolves from memory or from the file, depending on the block's fileOffset. Once opening
 * or writing the file has failed, later blocks stay in memory, while those already written are
 * still read from the file.
 */
#include "reports/PageStore.h"

#include <QDebug>
#include <QDir>

namespace kiostra {

namespace {
constexpr size_t kBlockBytes = 256 * 1024;
}

PageStore::PageStore() = default;
PageStore::~PageStore() = default;

// Entries handed out earlier must be dropped with this call: block numbers start from 0 again, so
// an old Entry could read another page's bytes.
void PageStore::clear()
{
    blocks_.clear();
    file_.reset();
    fileSize_ = 0;
    fileFailed_ = false;
}

PageStore::Entry PageStore::append(std::string_view bytes)
{
    // With 200 KiB held, an entry of 100 KiB opens a new block. One of 300 KiB gets a block to
    // itself, so an entry never spans two blocks.
    if (blocks_.empty() || blocks_.back().fileOffset >= 0 ||
        (blocks_.back().bytes.size() + bytes.size() > kBlockBytes && !blocks_.back().bytes.empty())) {
        flush();
        blocks_.emplace_back();
        blocks_.back().bytes.reserve(std::max(kBlockBytes, bytes.size()));
    }
    Block& b = blocks_.back();
    Entry e{uint32_t(blocks_.size() - 1), uint32_t(b.bytes.size()), uint32_t(bytes.size())};
    b.bytes.append(bytes);
    return e;
}

void PageStore::flush()
{
    if (blocks_.empty() || blocks_.back().fileOffset >= 0 || fileFailed_)
        return;
    Block& b = blocks_.back();
    if (!file_) {
        const QString folder = QDir::tempPath(); // empty when the folder named is missing
        file_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/kiostra-pages-XXXXXX"));
        if (folder.isEmpty() || !file_->open()) {
            qWarning().noquote() << "report pages stay in memory: no temporary file in" << folder;
            file_.reset();
            fileFailed_ = true;
            return;
        }
    }
    // The seek is needed because read moves the position of the same file.
    if (!file_->seek(fileSize_) || file_->write(b.bytes.data(), qint64(b.bytes.size())) != qint64(b.bytes.size())) {
        qWarning().noquote() << "report pages stay in memory:" << file_->errorString();
        fileFailed_ = true;
        return;
    }
    // Set only after a complete write; until then the block counts as held in memory and read
    // finds its bytes there.
    b.fileOffset = fileSize_;
    fileSize_ += int64_t(b.bytes.size());
    // The swap gives the memory back; clear() on the string may keep its capacity.
    std::string().swap(b.bytes);
}

size_t PageStore::bytesInMemory() const
{
    size_t n = 0;
    for (const Block& b : blocks_)
        n += b.bytes.size();
    return n;
}

std::string PageStore::read(const Entry& e) const
{
    if (e.block >= blocks_.size())
        return {};
    const Block& b = blocks_[e.block];
    if (b.fileOffset < 0)
        return b.bytes.substr(e.offset, e.size);
    std::string out(e.size, '\0');
    if (!file_->flush() || !file_->seek(b.fileOffset + e.offset) ||
        file_->read(out.data(), qint64(e.size)) != qint64(e.size)) {
        qWarning().noquote() << "a report page could not be read back:" << file_->errorString();
        return {};
    }
    return out;
}

} // namespace kiostra
