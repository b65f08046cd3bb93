// The root object of a database archive: read and written as the pointer item "ptr" of the
// segment with the empty name.  The objects a read creates come from the heap (no chunk
// allocator), so the root and everything it owns are freed with delete.  Internal to the
// library.
#pragma once

#include "pgmio_msg.h"
#include "vessick_internal_error.h"

#include "pdb.h"

#include <cstdint>
#include <memory>
#include <string>

// The two messages of a database that cannot be used: damaged or of another version, and
// missing or unreadable.
inline void pgmio_post_crc_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_CRC_ERROR(path));
    message->post();
}

inline void pgmio_post_file_io_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
    message->post();
}

template <class T>
void pgmio_pdb_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    T* p = static_cast<T*>(root);
    seg.m_line = __LINE__;
    seg.m_member_name = "ptr";
    static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg).object_pointer(p, &T::s_thunk);
    root = p;
}

// The largest contents of a constant set or adapter archive: the build's largest constant set
// is under 100 KB (99,244 bytes), and 4 MiB is forty times that.
constexpr std::uint64_t PGMIO_MAX_DATA_ARCHIVE_SIZE = std::uint64_t(4) << 20;

// Frees what `root` holds, then reads the archive's root into it.  True when a root was
// read; false when the archive holds none.  Throws the framework's exceptions for an old or
// damaged archive, and for one whose contents (inflated, when it is compressed) are longer than
// `max_contents` bytes (refused before they are read); then leaves `root` null.
template <class T>
bool pgmio_pdb_read_root(T*& root, PDB_ARCHIVE* archive, const char* name, std::uint64_t max_contents)
{
    delete root;
    root = nullptr;
    void* p = nullptr;
    PDB_FILE_OPTIONS options;
    options.max_payload_size = max_contents;
    const bool ok = pdb_read_ptr(archive, name, PDB_DDB_SEG_BASE::extension(), &pgmio_pdb_root<T>, &p, nullptr,
                                 __FILE__, __LINE__, PGMIO_MODULE_TAG, &options);
    root = static_cast<T*>(p);
    return ok && root != nullptr;
}

template <class T>
bool pgmio_pdb_write_root(T* root, PDB_ARCHIVE* archive, const char* name, int level)
{
    void* p = root;
    return pdb_write_ptr(archive, name, PDB_DDB_SEG_BASE::extension(), &pgmio_pdb_root<T>, &p, level,
                         CLW_COMPRESSION_NONE);
}

// Writes `root` as the archive's root (write level 7) and closes the archive.  False, after
// EPGMIO_FILE_IO_ERROR, when the framework could not write the file; a refusal without an
// exception is the internal error "Didn't Write".
template <class T>
bool pgmio_pdb_store_root(T* root, PDB_ARCHIVE& archive)
{
    bool written = false;
    try
    {
        written = pgmio_pdb_write_root(root, &archive, "", 7);
        if (!written)
            PGMIO_INTERNAL_ERROR("Didn't Write");
    }
    catch (const PDB_DATABASE_EXCEPTION&)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(archive.get_name()));
        message->post();
    }
    archive.close();
    return written;
}
