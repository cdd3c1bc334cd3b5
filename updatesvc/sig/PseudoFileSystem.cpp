#include "updatesvc/sig/PseudoFileSystem.h"

#include <linux/magic.h>

namespace updsvc {
namespace {

// Not in every version of <linux/magic.h>.
constexpr std::int64_t kConfigFsMagic = 0x62656570;
constexpr std::int64_t kFuseControlMagic = 0x65735543;

struct PseudoFileSystem {
    std::int64_t type;
    const char* name;
};

// tmpfs, ramfs and hugetlbfs are left out on purpose: their files are ordinary stored bytes.
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {kConfigFsMagic, "configfs"},
    {kFuseControlMagic, "fusectl"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {BINDERFS_SUPER_MAGIC, "binder"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
    {USBDEVICE_SUPER_MAGIC, "usbfs"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {NSFS_MAGIC, "nsfs"},
    {ANON_INODE_FS_MAGIC, "anon_inodefs"},
    {PIPEFS_MAGIC, "pipefs"},
    {SOCKFS_MAGIC, "sockfs"},
    {BDEVFS_MAGIC, "bdev"},
    {DMA_BUF_MAGIC, "dmabuf"},
    {SECRETMEM_MAGIC, "secretmem"},
    {DEVMEM_MAGIC, "devmem"},
    {MTD_INODE_FS_MAGIC, "mtd_inodefs"},
};

}  // namespace

const char* PseudoFileSystemName(std::int64_t type) noexcept {
    // f_type is a signed word whose high bit some magics set: compare the low 32 bits.
    const auto low = static_cast<std::uint32_t>(type);
    for (const PseudoFileSystem& fs : kPseudoFileSystems)
        if (static_cast<std::uint32_t>(fs.type) == low) return fs.name;
    return nullptr;
}

}  // namespace updsvc
