/*
 * Builds a gzip-compressed pax archive from a list of Members in the given order. Each member gets
 * a header suited to its kind, and only regular files with content get a body. The helper
 * functions fill in each kind's usual mode. Device and FIFO members are made by filling a Member
 * directly.
 */
#pragma once
// Writes .tar.gz archives member by member with libarchive's writer, so a test
// can make archives no careful tool would: ".." names, absolute names, links
// out of the tree, devices.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace wempo::testing {

// content holds the link target for Symlink and Hardlink members and is ignored for folders,
// devices and FIFOs.
struct Member {
    enum class Kind { File, Folder, Symlink, Hardlink, CharDevice, Fifo } kind = Kind::File;
    std::string name;
    std::string content;  // a file's bytes, or a link's target
    int mode = 0644;
};

inline Member file_member(std::string name, std::string content, int mode = 0644) {
    return {Member::Kind::File, std::move(name), std::move(content), mode};
}
inline Member folder_member(std::string name) { return {Member::Kind::Folder, std::move(name), "", 0755}; }
inline Member symlink_member(std::string name, std::string target) {
    return {Member::Kind::Symlink, std::move(name), std::move(target), 0777};
}
inline Member hardlink_member(std::string name, std::string target) {
    return {Member::Kind::Hardlink, std::move(name), std::move(target), 0644};
}

// Throws std::runtime_error when the output file cannot be opened, after freeing the writer.
inline void write_archive(const std::filesystem::path& path, const std::vector<Member>& members) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot write " + path.string());
    }
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_perm(e, static_cast<mode_t>(m.mode));
        // Every member gets this same fixed modification time instead of the current time.
        archive_entry_set_mtime(e, 1765900000, 0);
        switch (m.kind) {
            case Member::Kind::File:
                archive_entry_set_filetype(e, AE_IFREG);
                // The size declared here is the content length, and it must match the bytes
                // written after the header.
                archive_entry_set_size(e, static_cast<la_int64_t>(m.content.size()));
                break;
            case Member::Kind::Folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                break;
            case Member::Kind::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, m.content.c_str());
                break;
            // A hard link is a regular-file header that points at another member's name; it
            // declares no size and gets no data.
            case Member::Kind::Hardlink:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_hardlink(e, m.content.c_str());
                break;
            case Member::Kind::CharDevice:
                archive_entry_set_filetype(e, AE_IFCHR);
                // A fixed device number. Only the header is written; no node is made.
                archive_entry_set_rdevmajor(e, 1);
                archive_entry_set_rdevminor(e, 3);
                break;
            case Member::Kind::Fifo:
                archive_entry_set_filetype(e, AE_IFIFO);
                break;
        }
        archive_write_header(a, e);
        if (m.kind == Member::Kind::File && !m.content.empty())
            archive_write_data(a, m.content.data(), m.content.size());
        archive_entry_free(e);
    }
    // Closing ends the archive and the gzip stream before the writer is freed.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace wempo::testing
