#pragma once
// The completed pages of a document, each kept as the bytes of its display list, written to a
// temporary file a block at a time and read back when a page is shown or printed: a year's
// report holds tens of thousands of pages, and resident memory must not grow with them. Where
// no temporary file can be written the blocks stay in memory.
#include <QTemporaryFile>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

class PageStore {
public:
    struct Entry {
        uint32_t block = 0;
        uint32_t offset = 0; // within the block
        uint32_t size = 0;
    };

    PageStore();
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    Entry append(std::string_view bytes);
    // The bytes of an entry (empty when the file cannot be read back).
    std::string read(const Entry& entry) const;
    void clear();
    // What is held in memory rather than in the file.
    size_t bytesInMemory() const;

private:
    struct Block {
        int64_t fileOffset = -1; // where it stands in the file, -1 while in memory
        std::string bytes;       // the block while it is filling, or for good without a file
    };
    void flush();

    std::vector<Block> blocks_;
    std::unique_ptr<QTemporaryFile> file_;
    int64_t fileSize_ = 0;
    bool fileFailed_ = false;
};

} // namespace kiostra
