#pragma once
// One trash folder of the freedesktop.org Trash layout: the user's home trash or the ".Trash-<uid>"
// folder at the top of a mounted volume, each with "files" (the trashed items) and "info" (one
// "<name>.trashinfo" per item, saying where it came from and when). Items are moved in by renaming,
// so they never leave their volume; a name already taken in the trash gets a number (".2", ".3"),
// and nothing in the trash is ever replaced. Damaged or orphaned info files do not disturb counting,
// moving in or emptying.
// Thread: any, one trash folder per thread at a time.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ZebUniqueFd.h"

class ZebTrashCan {
public:
    // Opens the trash folder; with create, the folder and its "files" and "info" make themselves
    // (mode 0700). topdir is the volume's top folder, "" for the home trash (info files then hold
    // absolute paths, else paths relative to topdir). Null with errno's code in error when the folder
    // is missing (and not to be created), is a link, belongs to someone else or cannot be opened.
    static std::unique_ptr<ZebTrashCan> Open(const std::string& folder, const std::string& topdir,
                                             bool create, int& error);

    const std::string& GetFolder() const noexcept { return m_folder; }
    dev_t GetDevice() const noexcept { return m_device; }

    // Moves the item at the absolute path (a file, a folder or a link, which is moved itself) into the
    // trash; false with the errno code in error, the item left where it was.
    bool Put(const std::string& absolutePath, int& error);

    // Adds the number of items and the bytes of their files (folders walked, links not followed).
    void Measure(std::uint64_t& items, std::uint64_t& bytes) const;

    // Deletes every item and every info file; false when anything stayed.
    bool Empty();

private:
    ZebTrashCan() = default;
    // Writes "<name>.trashinfo" for the first free name derived from base from number n on (1 is
    // base itself, 2 "base.2", ...); the name taken (n then its number), or "".
    std::string ReserveName(const std::string& base, const std::string& shownPath, int& n, int& error);

    std::string m_folder;
    std::string m_topdir;
    dev_t m_device = 0;
    ZebUniqueFd m_files;
    ZebUniqueFd m_info;
};
