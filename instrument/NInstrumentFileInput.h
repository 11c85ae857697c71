#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The leading items of an instrument file, up to the vendor.
struct NInstrumentFileHead
{
    int32_t version = 0;
    bool samplesEmbedded = true;
    std::string name;
    std::string vendor;
};

// Reads the items of an instrument file from an open file, with the format's rules for a
// file that ends early: numbers read as 0, strings end, records keep the values they held.
// What the format cannot hold marks the input damaged instead: a string without a zero
// within its limit, a negative count or length, a count or length larger than the bytes
// left, an embedded sample block that does not fit. Nothing is read or allocated beyond
// the data, so a caller may read on after damage and check damaged() before it builds
// anything from what it read.
//
// The input is its reader's own, on whatever thread reads the file; every call but
// damaged() blocks on I/O.
class NInstrumentFileInput
{
public:
    // [any; reads disk] Measures the file's length.
    explicit NInstrumentFileInput (std::FILE* file);

    bool damaged() const { return isDamaged; }   // [any]

    // [any; allocates, reads disk] Magic, version, samplesEmbedded flag (1 when it cannot
    // be read), name and vendor. None when the magic differs or a text is damaged.
    std::optional<NInstrumentFileHead> readHead();

    int32_t readInt32();   // [any; reads disk]
    std::string readString (size_t limit);   // [any; allocates, reads disk]

    // [any; reads disk] Fills the record when all its bytes are there; otherwise it keeps
    // its values and the result is false.
    template <class Record>
    bool readRecord (Record& record)
    {
        Record read;
        if (std::fread (&read, sizeof (read), 1, file) != 1)
            return false;
        record = read;
        return true;
    }

    // [any; reads disk] A count of items that take at least smallestItem bytes each; 0,
    // and damage, when it is negative or they cannot fit in the bytes left.
    int32_t readCount (uint64_t smallestItem);

    // [any; allocates, reads disk] A length followed by that many bytes; empty, and
    // damage, when it is negative or longer than the bytes left.
    std::vector<uint8_t> readByteBlock();

    // [any; reads disk] Steps over an embedded sample block at the current position whose
    // frames are sampleWidth bytes per value: the position after it, or none, and damage,
    // when its header is cut off, holds a negative size, or the block ends beyond the file.
    std::optional<uint64_t> skipEmbeddedBlock (int32_t sampleWidth);

    // [any; reads disk] The file position: skip stops at the end of the file.
    void skip (uint64_t bytes);
    uint64_t position() const;
    void seek (uint64_t offset);

private:
    uint64_t remaining() const;
    void markDamaged() { isDamaged = true; }

    std::FILE* file;
    uint64_t length;
    bool isDamaged = false;
};
