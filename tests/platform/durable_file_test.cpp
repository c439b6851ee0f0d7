/*
 * Exercises the durable file functions against real files in a fresh temporary folder for each
 * test. It covers whole-file replacement, bounded reads, appending records, writing the program's
 * own files, and writing a whole folder. Faults are made real rather than simulated: a small full
 * disk, a lowered file-size limit, a folder an unprivileged user cannot add to, links, FIFOs and
 * devices. Most tests then check the reported path and reason, that what stood there keeps its
 * bytes and kind, and that no stray entry is left, and several time the call to show nothing
 * blocks. Where the system cannot make a small disk or run unprivileged, the test is skipped with
 * the reason.
 */
#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/file_faults.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing_support::FileSizeLimit;

// Holds a carriage return, so any change to the bytes, line ends included, shows up.
const std::string kOldBytes = "a good old report\r\n";
// Far more than the room left on a full small disk, and than the file-size limit.
const std::string kNewBytes(64 * 1024, 'n');

// Reads the bytes exactly, in binary mode. A failed open gives the marker <unreadable>, which no
// expected content equals, so a missing file fails the comparison instead of throwing.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<unreadable>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates any old content. perms::none means keep whatever the umask gave, so this helper cannot
// make a file with no permission bits at all.
void putFile(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::none) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (perms != fs::perms::none) fs::permissions(path, perms);
}

// Every name in a folder, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the list independent of directory order, so lists taken before and after a
    // call compare directly.
    std::sort(names.begin(), names.end());
    return names;
}

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    // Gives 0 when stat fails, so a missing file never matches a real inode.
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A fresh folder for each test, with a folder `work` in it that the tests write into (or mount
// a small disk on). Others may pass through the test folder, so an unprivileged user can reach
// `work`.
class DurableFile : public testing::Test {
protected:
    // mkdtemp replaces the trailing XXXXXX in the buffer in place, so pattern then names the
    // folder it made. If mkdtemp fails, ASSERT ends SetUp and the test body does not run.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "durable_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        root_ = pattern;
        // Owner gets everything; group and others get execute only (0711).
        fs::permissions(root_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        work_ = root_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override {
        // Destroyed first, before anything under root is removed.
        smallDisk_.reset();
        std::error_code ignored;
        // Tests take write permission off work, and giving it back lets remove_all delete what is
        // inside. Errors are ignored so the cleanup runs to the end.
        fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    // Makes `work` a small disk; false (with the reason to skip) where that is not possible.
    bool makeSmallDisk(std::string& whyNot) {
        // Asks for a 256 KiB disk on work. whyNot holds a value only when the disk could not be
        // made.
        smallDisk_.emplace(work_, 256 * 1024);
        if (!smallDisk_->whyNot()) return true;
        whyNot = *smallDisk_->whyNot();
        // Reset on failure, so TearDown finds no half-made disk.
        smallDisk_.reset();
        return false;
    }

    fs::path root_;
    fs::path work_;
    // Empty unless makeSmallDisk succeeded.
    std::optional<testing_support::SmallDisk> smallDisk_;
};

// --- Replacing a file that cannot be replaced: the table of faults ---

enum class Disk { ordinary, smallAndFull };
enum class User { self, unprivileged };  // unprivileged: `work` lets it add no file
// What stands at report.rtf before the write.
enum class Target {
    none,           // no file of that name
    file,           // a regular file holding kOldBytes, writable by anyone
    folder,         // a folder of that name, holding keep.txt
    underAFile,     // the target's folder is a regular file, holding kOldBytes
    linkToDevFull,  // a symbolic link to /dev/full
    fifoWithoutReader,
};

// One fault case: the disk, the user, what stands at the target, an optional file-size limit, and
// the exact reason expected after the path.
struct ReplaceFault {
    std::string name;
    Disk disk;
    User user;
    Target target;
    rlim_t fileSizeLimit;  // 0: none
    std::string reason;
};

void PrintTo(const ReplaceFault& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceFaults : public DurableFile, public testing::WithParamInterface<ReplaceFault> {
protected:
    // Sets the target up as the case says; returns the path to write to.
    fs::path arrange(Target target) {
        const fs::path report = work_ / "report.rtf";
        const auto anyoneMayWrite = fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write;
        switch (target) {
            case Target::none: break;
            // Writable by anyone, so the unprivileged cases can open the old file even though they
            // cannot add to work.
            case Target::file: putFile(report, kOldBytes, anyoneMayWrite); break;
            case Target::folder:
                fs::create_directory(report);
                putFile(report / "keep.txt", kOldBytes);
                break;
            case Target::underAFile:
                putFile(work_ / "notes", kOldBytes);
                // The parent this path names is a regular file, so no file can be made under it.
                return work_ / "notes" / "report.rtf";
            case Target::linkToDevFull: fs::create_symlink("/dev/full", report); break;
            // Mode 0666, so an unprivileged run may also try to open the FIFO.
            case Target::fifoWithoutReader: ::mkfifo(report.c_str(), 0666); break;
        }
        return report;
    }

    // The bytes that must not have changed, and where they are.
    void expectTargetUnchanged(Target target) {
        const fs::path report = work_ / "report.rtf";
        switch (target) {
            // symlink_status is used, so even a dangling link would count as something that
            // appeared.
            case Target::none: EXPECT_FALSE(fs::exists(fs::symlink_status(report))); break;
            case Target::file: EXPECT_EQ(contentOf(report), kOldBytes); break;
            case Target::folder: EXPECT_EQ(contentOf(report / "keep.txt"), kOldBytes); break;
            case Target::underAFile: EXPECT_EQ(contentOf(work_ / "notes"), kOldBytes); break;
            case Target::linkToDevFull:
                EXPECT_TRUE(fs::is_symlink(report));
                EXPECT_EQ(fs::read_symlink(report), "/dev/full");
                // The device is still a character device, not a regular file put in its place.
                EXPECT_TRUE(fs::is_character_file("/dev/full")) << "never replaced";
                break;
            case Target::fifoWithoutReader: EXPECT_TRUE(fs::is_fifo(report)); break;
        }
    }
};

TEST_P(ReplaceFaults, KeepTheOldBytesLeaveNoFileAndSayWhereAndWhy) {
    const ReplaceFault& c = GetParam();
    std::string whyNot;
    // Checked first, so the target is then arranged on the small disk itself.
    if (c.disk == Disk::smallAndFull && !makeSmallDisk(whyNot)) {
        GTEST_SKIP() << whyNot;
    }
    const fs::path target = arrange(c.target);
    if (c.disk == Disk::smallAndFull) {
        // Filled after the target is arranged, so the old file already holds its bytes and only
        // the new bytes find no room.
        ASSERT_TRUE(testing_support::fillDisk(work_ / "filler", 8192));
    }
    // Mode 0755 on work: only the owner may add a name. The unprivileged run therefore cannot put
    // a temporary file beside the target and must write the existing file in place.
    if (c.user == User::unprivileged)
        fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    // Taken after filling, so the filler file is part of what must remain.
    const std::vector<std::string> before = entriesOf(work_);

    const auto replace = [&]() -> std::string {
        std::optional<FileSizeLimit> limit;
        // The limit lives inside the lambda, so it is in force only around replaceFile, in
        // whichever process runs the lambda.
        if (c.fileSizeLimit > 0) limit.emplace(c.fileSizeLimit);
        // An empty result means the write succeeded.
        const auto failure = replaceFile(target, kNewBytes);
        if (!failure) return "saved";
        // The path as the caller named it, then the reason.
        return failure->path.string() + ": " + failure->reason;
    };
    const auto startedAt = std::chrono::steady_clock::now();
    std::string outcome;
    if (c.user == User::unprivileged) {
        // An empty answer means no unprivileged run could be made; whyNot then says why.
        const auto answer = testing_support::runUnprivileged(replace, whyNot);
        if (!answer) {
            GTEST_SKIP() << whyNot;
        }
        outcome = *answer;
    } else {
        outcome = replace();
    }

    // The path reported is the target as given: for underAFile that path and not its parent file,
    // and for the link the link and not /dev/full.
    EXPECT_EQ(outcome, target.string() + ": " + c.reason);
    expectTargetUnchanged(c.target);
    EXPECT_EQ(entriesOf(work_), before) << "no partial or temporary file is left";
    // Cases with a FIFO without a reader or a full device must also end promptly.
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(10))
        << "nothing waits";
}

// clang-format off
const ReplaceFault kReplaceFaults[] = {
    {.name = "target_is_a_folder", .disk = Disk::ordinary, .user = User::self,
     .target = Target::folder, .fileSizeLimit = 0, .reason = "Is a directory"},
    {.name = "folder_is_a_file", .disk = Disk::ordinary, .user = User::self,
     .target = Target::underAFile, .fileSizeLimit = 0, .reason = "Not a directory"},
    {.name = "full_disk", .disk = Disk::smallAndFull, .user = User::self,
     .target = Target::file, .fileSizeLimit = 0, .reason = "No space left on device"},
    {.name = "full_disk_written_in_place", .disk = Disk::smallAndFull, .user = User::unprivileged,
     .target = Target::file, .fileSizeLimit = 0, .reason = "No space left on device"},
    {.name = "file_size_limit", .disk = Disk::ordinary, .user = User::self,
     .target = Target::file, .fileSizeLimit = 4096, .reason = "File too large"},
    {.name = "file_size_limit_written_in_place", .disk = Disk::ordinary, .user = User::unprivileged,
     .target = Target::file, .fileSizeLimit = 4096, .reason = "File too large"},
    {.name = "full_device_through_a_link", .disk = Disk::ordinary, .user = User::self,
     .target = Target::linkToDevFull, .fileSizeLimit = 0, .reason = "No space left on device"},
    {.name = "fifo_without_reader", .disk = Disk::ordinary, .user = User::self,
     .target = Target::fifoWithoutReader, .fileSizeLimit = 0, .reason = "No such device or address"},
    {.name = "folder_takes_no_new_file", .disk = Disk::ordinary, .user = User::unprivileged,
     .target = Target::none, .fileSizeLimit = 0, .reason = "Permission denied"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, ReplaceFaults, testing::ValuesIn(kReplaceFaults),
                         testing_support::CaseName());

// --- Replacing a file that can be replaced ---

TEST_F(DurableFile, NewFileHoldsExactlyTheBytesWithTheUsualPermissions) {
    // umask 022 makes the expected mode 0644. The old mask is put back before any assertion can
    // end the test early.
    const mode_t mask = ::umask(022);
    const auto failure = replaceFile(work_ / "report.rtf", "one\r\ntwo\r\n");
    ::umask(mask);
    // The message after ASSERT_FALSE is built only when the assertion fails, that is when failure
    // holds a value, so reading its reason is defined.
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(contentOf(work_ / "report.rtf"), "one\r\ntwo\r\n");
    // A single entry shows that no temporary file was left beside the report.
    EXPECT_EQ(entriesOf(work_), std::vector<std::string>{"report.rtf"});
    EXPECT_EQ(fs::status(work_ / "report.rtf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(DurableFile, ReplacesALongerFileWholeAndKeepsItsPermissions) {
    // 500 bytes at mode 0600. The 5-byte replacement must leave no old tail behind and must not
    // reset the mode.
    putFile(work_ / "PREFS", std::string(500, 'x'), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(replaceFile(work_ / "PREFS", "short"));
    EXPECT_EQ(contentOf(work_ / "PREFS"), "short");
    EXPECT_EQ(entriesOf(work_), std::vector<std::string>{"PREFS"});
    EXPECT_EQ(fs::status(work_ / "PREFS").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DurableFile, EmptyBytesMakeAnEmptyFile) {
    putFile(work_ / "report.rtf", kOldBytes);
    ASSERT_FALSE(replaceFile(work_ / "report.rtf", ""));
    // Size 0, not the 19 bytes of kOldBytes.
    EXPECT_EQ(fs::file_size(work_ / "report.rtf"), 0u);
}

// A writable file in a folder that takes no new file: written in place, the same file, cut to
// the new length, and nothing else appears.
TEST_F(DurableFile, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const fs::path prefs = work_ / "PREFS";
    // Others may read and write the file, but work becomes 0705 below, so the unprivileged run can
    // only open the existing file.
    putFile(prefs, std::string(300, 'o'),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                fs::perms::others_write);
    // The same inode before and after proves the file was written in place, not renamed over.
    const ino_t inode = inodeOf(prefs);
    fs::permissions(work_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    std::string whyNot;
    const auto outcome = testing_support::runUnprivileged(
        [&] {
            const auto failure = replaceFile(prefs, "PESTPREFS\t1");
            return failure ? failure->reason : std::string("saved");
        },
        whyNot);
    if (!outcome) {
        GTEST_SKIP() << whyNot;
    }
    EXPECT_EQ(*outcome, "saved");
    EXPECT_EQ(contentOf(prefs), "PESTPREFS\t1");
    EXPECT_EQ(inodeOf(prefs), inode);
    EXPECT_EQ(entriesOf(work_), std::vector<std::string>{"PREFS"});
}

// A case of links: each pair is a link name under work and the text it points to. The first link
// in the list is the one written through.
struct LinkCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> what it names
    std::string file;                                        // the file written in the end
    bool fileExists;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class WrittenThroughLinks : public DurableFile, public testing::WithParamInterface<LinkCase> {};

// A symbolic link is written through to the file it names and stays a link.
TEST_P(WrittenThroughLinks, TheLinkStaysAndItsFileTakesTheBytes) {
    const LinkCase& c = GetParam();
    // Made first, so relative link targets inside it resolve.
    fs::create_directory(work_ / "elsewhere");
    if (c.fileExists) putFile(work_ / c.file, kOldBytes);
    for (const auto& [link, to] : c.links)
        fs::create_symlink(to, work_ / link);

    // Written through the first link; a chain of links is followed to its end.
    const auto failure = replaceFile(work_ / c.links.front().first, "new bytes");
    ASSERT_FALSE(failure) << failure->reason;
    for (const auto& [link, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(work_ / link)) << link;
        EXPECT_EQ(fs::read_symlink(work_ / link), to) << link;
    }
    EXPECT_EQ(contentOf(work_ / c.file), "new bytes");
    // There is exactly one entry in elsewhere when the file lives there, so no temporary file was
    // left beside the file that took the bytes.
    EXPECT_EQ(entriesOf(work_ / "elsewhere").size(), c.file.starts_with("elsewhere/") ? 1u : 0u);
}

// clang-format off
const LinkCase kLinkCases[] = {
    {.name = "relative",
     .links = {{"PREFS", "elsewhere/prefs.txt"}},
     .file = "elsewhere/prefs.txt", .fileExists = true},
    {.name = "chain",
     .links = {{"PREFS", "second"}, {"second", "elsewhere/prefs.txt"}},
     .file = "elsewhere/prefs.txt", .fileExists = true},
    {.name = "to_a_file_not_there_yet",
     .links = {{"PREFS", "elsewhere/prefs.txt"}},
     .file = "elsewhere/prefs.txt", .fileExists = false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Links, WrittenThroughLinks, testing::ValuesIn(kLinkCases),
                         testing_support::CaseName());

TEST_F(DurableFile, LinkToAnAbsolutePathIsWrittenThrough) {
    putFile(root_ / "real", kOldBytes);
    // The link holds an absolute path outside work.
    fs::create_symlink(root_ / "real", work_ / "PREFS");
    ASSERT_FALSE(replaceFile(work_ / "PREFS", "new"));
    EXPECT_TRUE(fs::is_symlink(work_ / "PREFS"));
    EXPECT_EQ(contentOf(root_ / "real"), "new");
}

// Two links name each other. The reason must be the system's text for ELOOP, reported at the path
// as given, and neither link may be turned into a file.
TEST_F(DurableFile, LinkLoopIsRefusedWithTheSystemsReason) {
    fs::create_symlink("b", work_ / "a");
    fs::create_symlink("a", work_ / "b");
    const auto failure = replaceFile(work_ / "a", "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, work_ / "a");
    EXPECT_EQ(failure->reason, std::strerror(ELOOP));
    EXPECT_EQ(entriesOf(work_), (std::vector<std::string>{"a", "b"}));
}

// --- Reading a small file ---

enum class Kind { missing, file, folder, underAFile, fifo, linkToDevZero, devNull, unreadable };

// A thing to read, with the status and reason expected. For a successful read, the outcome must be
// the bytes themselves.
struct ReadCase {
    std::string name;
    Kind kind;
    std::size_t size;  // of the file, for Kind::file and Kind::unreadable
    SmallFile::Status status;
    std::string reason;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class SmallFileReads : public DurableFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(SmallFileReads, GiveTheBytesOrRefuseAtOnce) {
    const ReadCase& c = GetParam();
    // 4096 is the largest size read: the 4096-byte case is read, while 4097 bytes are refused.
    const std::size_t maxBytes = 4096;
    const std::string bytes(c.size, 'p');
    fs::path file = work_ / "PREFS";
    switch (c.kind) {
        case Kind::missing: break;
        case Kind::file: putFile(file, bytes); break;
        case Kind::folder: fs::create_directory(file); break;
        case Kind::underAFile:
            putFile(file, bytes);
            // The path now goes through the regular file PREFS as if it were a folder.
            file /= "PREFS";
            break;
        case Kind::fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
        // Reading /dev/zero would never end. It is refused as not a regular file, like a FIFO and
        // /dev/null.
        case Kind::linkToDevZero: fs::create_symlink("/dev/zero", file); break;
        case Kind::devNull: file = "/dev/null"; break;
        // Write-only for the owner, then read from an unprivileged run, which must be refused.
        case Kind::unreadable: putFile(file, bytes, fs::perms::owner_write); break;
    }

    const auto read = [&] {
        const SmallFile result = readSmallFile(file, maxBytes);
        EXPECT_EQ(result.status, c.status);
        if (result.status == SmallFile::Status::read) return result.bytes;
        // A missing file carries no error, so it is mapped to the word missing, the reason the
        // table gives for it.
        if (result.status == SmallFile::Status::missing) return std::string("missing");
        // Failures report the path exactly as passed.
        EXPECT_EQ(result.error.path, file);
        return result.error.reason;
    };
    const auto startedAt = std::chrono::steady_clock::now();
    std::string outcome;
    if (c.kind == Kind::unreadable) {
        // Adds execute for others on work, so the unprivileged run can reach PREFS.
        fs::permissions(work_, fs::perms::others_exec, fs::perm_options::add);
        std::string whyNot;
        const auto answer = testing_support::runUnprivileged(read, whyNot);
        if (!answer) {
            GTEST_SKIP() << whyNot;
        }
        outcome = *answer;
    } else {
        outcome = read();
    }
    // A read must return the bytes whole; any other outcome must be the reason, or the word
    // missing.
    EXPECT_EQ(outcome, c.status == SmallFile::Status::read ? bytes : c.reason);
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(5))
        << "nothing blocks or reads without end";
}

// clang-format off
const ReadCase kReadCases[] = {
    {.name = "missing",                  .kind = Kind::missing,       .size = 0,
     .status = SmallFile::Status::missing, .reason = "missing"},
    {.name = "small_file",               .kind = Kind::file,          .size = 49,
     .status = SmallFile::Status::read,    .reason = ""},
    {.name = "empty_file",               .kind = Kind::file,          .size = 0,
     .status = SmallFile::Status::read,    .reason = ""},
    {.name = "file_of_the_largest_size", .kind = Kind::file,          .size = 4096,
     .status = SmallFile::Status::read,    .reason = ""},
    {.name = "file_one_byte_too_large",  .kind = Kind::file,          .size = 4097,
     .status = SmallFile::Status::failed,  .reason = "Too large (more than 4096 bytes)"},
    {.name = "huge_file",                .kind = Kind::file,          .size = 300000,
     .status = SmallFile::Status::failed,  .reason = "Too large (more than 4096 bytes)"},
    {.name = "folder",                   .kind = Kind::folder,        .size = 0,
     .status = SmallFile::Status::failed,  .reason = "Is a directory"},
    {.name = "folder_is_a_file",         .kind = Kind::underAFile,    .size = 10,
     .status = SmallFile::Status::failed,  .reason = "Not a directory"},
    {.name = "fifo",                     .kind = Kind::fifo,          .size = 0,
     .status = SmallFile::Status::failed,  .reason = "Not a regular file"},
    {.name = "link_to_dev_zero",         .kind = Kind::linkToDevZero, .size = 0,
     .status = SmallFile::Status::failed,  .reason = "Not a regular file"},
    {.name = "dev_null",                 .kind = Kind::devNull,       .size = 0,
     .status = SmallFile::Status::failed,  .reason = "Not a regular file"},
    {.name = "unreadable",               .kind = Kind::unreadable,    .size = 10,
     .status = SmallFile::Status::failed,  .reason = "Permission denied"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reads, SmallFileReads, testing::ValuesIn(kReadCases),
                         testing_support::CaseName());

// --- Appending records ---

TEST_F(DurableFile, AppendFileIsCreatedAnewAndGrowsByRecords) {
    // create makes a new file and leaves the object open on it. It returns a FileError only on
    // failure.
    AppendFile file;
    ASSERT_FALSE(file.create(work_ / "run.csv"));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.path(), work_ / "run.csv");
    ASSERT_FALSE(file.append("# header\n"));
    ASSERT_FALSE(file.append("1,2\n"));
    EXPECT_EQ(contentOf(work_ / "run.csv"), "# header\n1,2\n");

    AppendFile second;
    // A second create on the same path fails with EEXIST and leaves the first writer's records as
    // they were.
    const auto taken = second.create(work_ / "run.csv");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->code, EEXIST);
    EXPECT_EQ(taken->path, work_ / "run.csv");
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(contentOf(work_ / "run.csv"), "# header\n1,2\n");

    // A missing folder gives the system's text for ENOENT.
    const auto missing = second.create(work_ / "no folder" / "run.csv");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason, std::strerror(ENOENT));
}

TEST_F(DurableFile, RecordCutShortByTheFileSizeLimitIsCutOffAgain) {
    AppendFile file;
    ASSERT_FALSE(file.create(work_ / "run.csv"));
    ASSERT_FALSE(file.append("1,first\n"));
    std::optional<FileError> failure;
    {
        // The file already holds 8 bytes, so a 12-byte limit lets in 4 of the record's 16 bytes
        // before EFBIG. The braces lift the limit before the next append.
        const FileSizeLimit limit(12);  // room for part of the next record only
        failure = file.append("2,second record\n");
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, std::strerror(EFBIG));
    EXPECT_EQ(failure->path, work_ / "run.csv");
    // Those 4 bytes were cut off again, so the file ends after its last whole record.
    EXPECT_EQ(contentOf(work_ / "run.csv"), "1,first\n");
    // The file goes on after whole records.
    ASSERT_FALSE(file.append("3,third\n"));
    EXPECT_EQ(contentOf(work_ / "run.csv"), "1,first\n3,third\n");
}

TEST_F(DurableFile, RecordThatFillsTheDiskIsCutOffAgain) {
    std::string whyNot;
    if (!makeSmallDisk(whyNot)) {
        GTEST_SKIP() << whyNot;
    }
    AppendFile file;
    ASSERT_FALSE(file.create(work_ / "run.csv"));
    ASSERT_FALSE(file.append("1,first\n"));
    // After filling, the 64 KiB record cannot fit, and whatever part of it landed is cut off.
    ASSERT_TRUE(testing_support::fillDisk(work_ / "filler", 4096));
    const auto failure = file.append(kNewBytes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, std::strerror(ENOSPC));
    EXPECT_EQ(contentOf(work_ / "run.csv"), "1,first\n");
}

TEST_F(DurableFile, ReopenedFileGoesOnAfterItsWholeRecords) {
    const std::string whole = "# header\n1,first\n";
    // whole is 17 bytes; the file holds 22, and the last 5 are a broken record.
    putFile(work_ / "run.csv", whole + "2,sec");  // the last record was cut short by a crash
    AppendFile file;
    // reopen takes the length of the whole records and cuts the file back to that length before
    // any append.
    ASSERT_FALSE(file.reopen(work_ / "run.csv", whole.size()));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.path(), work_ / "run.csv");
    EXPECT_EQ(contentOf(work_ / "run.csv"), whole);  // cut back at once, not at the next record
    ASSERT_FALSE(file.append("2,second\n"));
    EXPECT_EQ(contentOf(work_ / "run.csv"), whole + "2,second\n");

    // A record cut short later is cut off back to the reopened file's records too.
    std::optional<FileError> failure;
    {
        // The file is 26 bytes, so 4 bytes of the 34-byte record fit under the limit. The append
        // fails, and the file is cut back to 26 bytes, the end of the record appended since
        // reopening.
        const FileSizeLimit limit(30);
        failure = file.append("3,a record too long for the limit\n");
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(contentOf(work_ / "run.csv"), whole + "2,second\n");
}

// What stands at the path handed to reopen.
enum class ReopenKind { missing, fifo, devNull, shorter, link };

struct ReopenCase {
    std::string name;
    ReopenKind kind;
    std::string reason;
};

void PrintTo(const ReopenCase& c, std::ostream* out) {
    *out << c.name;
}

class ReopenRefusals : public DurableFile, public testing::WithParamInterface<ReopenCase> {};

// Nothing but a regular file that holds the whole records is gone on with; a FIFO is refused at
// once, never waited for.
TEST_P(ReopenRefusals, LeaveTheFileClosedAndAsItWas) {
    const ReopenCase& c = GetParam();
    fs::path file = work_ / "run.csv";
    // Stays 0 for the kinds that fail before the length matters.
    std::size_t wholeBytes = 0;
    switch (c.kind) {
        case ReopenKind::missing: break;
        case ReopenKind::fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
        case ReopenKind::devNull: file = "/dev/null"; break;
        case ReopenKind::shorter:
            putFile(file, "1,first\n");
            // Asks for 100 whole bytes from an 8-byte file. reopen never lengthens a file, so this
            // gives EINVAL and the 8 bytes stay.
            wholeBytes = 100;
            break;
        case ReopenKind::link:
            putFile(work_ / "other.csv", "1,first\n2,second\n");
            fs::create_symlink("other.csv", file);
            wholeBytes = 8;  // would cut the other file's second record
            break;
    }
    AppendFile appender;
    const auto started = std::chrono::steady_clock::now();
    const auto failure = appender.reopen(file, wholeBytes);
    // A FIFO must be refused at once rather than waited on until a reader comes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, file);
    EXPECT_EQ(failure->reason, c.reason);
    // After any refusal the writer stays closed.
    EXPECT_FALSE(appender.isOpen());
    if (c.kind == ReopenKind::shorter) {
        EXPECT_EQ(contentOf(file), "1,first\n");
    }
    if (c.kind == ReopenKind::link) {
        EXPECT_EQ(contentOf(work_ / "other.csv"), "1,first\n2,second\n");
        EXPECT_TRUE(fs::is_symlink(file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReopenRefusals,
    testing::Values(ReopenCase{"missing", ReopenKind::missing, std::strerror(ENOENT)},
                    // Without a reader a FIFO cannot even be opened for writing.
                    ReopenCase{"fifo", ReopenKind::fifo, std::strerror(ENXIO)},
                    ReopenCase{"dev_null", ReopenKind::devNull, "Not a regular file"},
                    ReopenCase{"shorter_than_its_records", ReopenKind::shorter,
                               std::strerror(EINVAL)},
                    // A journal is written at its own path, never through a link.
                    ReopenCase{"symbolic_link", ReopenKind::link, "Is a symbolic link"}),
    testing_support::CaseName());

// --- The program's own files, at their own path only ---

enum class Standing { nothing, regular, linkToFile, linkToNothing, linkToFolder, fifo, folder };

// What stands at the marks path, and the reason expected.
struct OwnFileCase {
    std::string name;
    Standing standing;
    std::string reason;  // empty: written
};

void PrintTo(const OwnFileCase& c, std::ostream* out) {
    *out << c.name;
}

// A fixture that adds the journal text each case writes beside run.marks.
class OwnFile : public DurableFile, public testing::WithParamInterface<OwnFileCase> {
protected:
    // The journal a sidecar's link points at, and what it holds.
    const std::string journalBytes_ = "# a journal\nstep,output\n1,45\n";
};

// Only nothing or a regular file may stand at the path of one of the program's own files; for
// anything else nothing is written anywhere, and the error names the path and the reason.
TEST_P(OwnFile, IsWrittenAtItsOwnPathOnly) {
    const OwnFileCase& c = GetParam();
    const fs::path marks = work_ / "run.marks";
    const fs::path journal = work_ / "run.csv";
    putFile(journal, journalBytes_);
    switch (c.standing) {
        case Standing::nothing: break;
        case Standing::regular: putFile(marks, "old marks\n"); break;
        // A relative link to the journal in the same folder.
        case Standing::linkToFile: fs::create_symlink("run.csv", marks); break;
        // A dangling link; following it would create elsewhere.marks.
        case Standing::linkToNothing: fs::create_symlink("elsewhere.marks", marks); break;
        case Standing::linkToFolder:
            fs::create_directory(work_ / "folder");
            fs::create_symlink("folder", marks);
            break;
        case Standing::fifo: ASSERT_EQ(::mkfifo(marks.c_str(), 0600), 0); break;
        case Standing::folder: fs::create_directory(marks); break;
    }
    const std::vector<std::string> before = entriesOf(work_);
    // symlink_status reads the kind of the entry itself, so a link is compared as a link and not
    // as what it names.
    const fs::file_type kindBefore = fs::symlink_status(marks).type();
    const auto started = std::chrono::steady_clock::now();
    const auto failure = replaceOwnFile(marks, "valid,1\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // The journal keeps its bytes whether the write succeeded or was refused.
    EXPECT_EQ(contentOf(journal), journalBytes_);
    if (c.reason.empty()) {
        EXPECT_FALSE(failure) << failure->reason;
        EXPECT_EQ(contentOf(marks), "valid,1\n");
        EXPECT_FALSE(fs::is_symlink(marks));
        // Just the journal and the marks file remain, so no temporary file is left.
        EXPECT_EQ(entriesOf(work_), (std::vector<std::string>{"run.csv", "run.marks"}));
        return;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, marks);
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(entriesOf(work_), before);
    EXPECT_EQ(fs::symlink_status(marks).type(), kindBefore);
    // The dangling link's target was never created.
    EXPECT_FALSE(fs::exists(work_ / "elsewhere.marks"));
    if (c.standing == Standing::linkToFolder) {
        // Nothing was written into the folder the link names.
        EXPECT_TRUE(fs::is_empty(work_ / "folder"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Standing, OwnFile,
    testing::Values(OwnFileCase{"nothing", Standing::nothing, ""},
                    OwnFileCase{"a_regular_file", Standing::regular, ""},
                    OwnFileCase{"a_link_to_the_journal", Standing::linkToFile,
                                "Is a symbolic link"},
                    OwnFileCase{"a_link_to_nothing", Standing::linkToNothing, "Is a symbolic link"},
                    OwnFileCase{"a_link_to_a_folder", Standing::linkToFolder, "Is a symbolic link"},
                    OwnFileCase{"a_fifo", Standing::fifo, "Not a regular file"},
                    OwnFileCase{"a_folder", Standing::folder, std::strerror(EISDIR)}),
    testing_support::CaseName());

TEST_F(DurableFile, OwnFileRefusesADevice) {
    // A device is refused even though /dev/null accepts writes from anyone. The lstat check
    // confirms it is still a character device afterwards.
    const auto failure = replaceOwnFile("/dev/null", "valid,1\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, "/dev/null");
    EXPECT_EQ(failure->reason, "Not a regular file");
    struct stat status {};
    ASSERT_EQ(::lstat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// In a folder that takes no new file the existing file is written in place; a link standing
// there is refused as anywhere else, and the file it names keeps its bytes.
TEST_F(DurableFile, OwnFileInAFolderThatTakesNoNewFileIsWrittenInPlaceButNeverThroughALink) {
    const fs::path marks = work_ / "run.marks";
    const fs::path linked = work_ / "linked.marks";
    const fs::path journal = work_ / "run.csv";
    // Others may read and write both files. work then becomes 0705, so the unprivileged run can
    // open existing files but add none.
    const auto everyoneWrites = fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::others_read | fs::perms::others_write;
    putFile(marks, std::string(300, 'o'), everyoneWrites);
    putFile(journal, "# a journal\n", everyoneWrites);
    // linked.marks names the journal, giving a link that the run could write through but must
    // refuse.
    fs::create_symlink("run.csv", linked);
    fs::permissions(work_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    std::string whyNot;
    const auto outcome = testing_support::runUnprivileged(
        [&] {
            const auto own = replaceOwnFile(marks, "valid,1\n");
            const auto link = replaceOwnFile(linked, "valid,0\n");
            return (own ? own->reason : std::string("saved")) + "|" +
                   (link ? link->reason : std::string("saved"));
        },
        whyNot);
    if (!outcome) GTEST_SKIP() << whyNot;
    // The own file is written in place. The link is refused with its reason, and the journal
    // behind it is unchanged.
    EXPECT_EQ(*outcome, "saved|Is a symbolic link");
    EXPECT_EQ(contentOf(marks), "valid,1\n");
    EXPECT_EQ(contentOf(journal), "# a journal\n");
    EXPECT_EQ(entriesOf(work_), (std::vector<std::string>{"linked.marks", "run.csv", "run.marks"}));
}

// --- Writing a folder whole ---

const std::vector<FolderFile> kExport{
    {"README", "what it holds\n"},
    {"sub-S014/ses-1/beh/run_beh.tsv", "pulse\tstep\n1\t1\n"},
    {"sub-S014/ses-1/beh/run_beh.json", "{}\n"},
    {"sub-unknown/beh/other_beh.tsv", std::string(64 * 1024, 'x')},
};

// Every name under a folder, as paths inside it, sorted.
std::vector<std::string> namesUnder(const fs::path& folder) {
    // recursive_directory_iterator lists folders as well as files, each relative to folder. They
    // are sorted so whole trees compare directly.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DurableFile, WriteFolderMakesTheFolderWithExactlyTheFiles) {
    // umask 022, so the new folder must come out as 0755. The mask is restored before any
    // assertion.
    const mode_t mask = ::umask(022);
    const auto failure = writeFolder(work_ / "export", kExport);
    ::umask(mask);
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    // Each intermediate folder appears once and nothing else does, so no temporary name is left
    // behind.
    EXPECT_EQ(namesUnder(work_),
              (std::vector<std::string>{
                  "export", "export/README", "export/sub-S014", "export/sub-S014/ses-1",
                  "export/sub-S014/ses-1/beh", "export/sub-S014/ses-1/beh/run_beh.json",
                  "export/sub-S014/ses-1/beh/run_beh.tsv", "export/sub-unknown",
                  "export/sub-unknown/beh", "export/sub-unknown/beh/other_beh.tsv"}));
    for (const FolderFile& file : kExport)
        EXPECT_EQ(contentOf(work_ / "export" / file.path), file.bytes) << file.path;
    EXPECT_EQ(fs::status(work_ / "export").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
}

TEST_F(DurableFile, WriteFolderTakesTheNameOfAnEmptyFolder) {
    fs::create_directory(work_ / "export");
    // A trailing slash and an existing empty folder are both accepted. The 10 names are export and
    // the 9 entries under it.
    ASSERT_FALSE(writeFolder(work_ / "export/", kExport).has_value());
    EXPECT_EQ(contentOf(work_ / "export/README"), "what it holds\n");
    EXPECT_EQ(namesUnder(work_).size(), 10u);
}

// A case of something already standing at export.
struct Refusal {
    std::string name;
    std::string existing;  // "file" or "folder with a file"
    friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
};

class WriteFolderRefuses : public DurableFile, public testing::WithParamInterface<Refusal> {};

TEST_P(WriteFolderRefuses, WhatIsThereAlreadyAndLeavesItAsItWas) {
    const fs::path target = work_ / "export";
    if (GetParam().existing == "file") {
        std::ofstream(target) << "old";
    } else {
        fs::create_directory(target);
        // A folder holding one file, which must not be merged into.
        std::ofstream(target / "old.txt") << "old";
    }
    const std::vector<std::string> before = namesUnder(work_);
    const auto failure = writeFolder(target, kExport);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, target);
    // Both an existing file and a non-empty folder give the reason File exists, reported at
    // target.
    EXPECT_EQ(failure->reason, "File exists");
    EXPECT_EQ(namesUnder(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFolderRefuses,
                         testing::Values(Refusal{"a_file", "file"},
                                         Refusal{"a_folder_with_files", "folder with a file"}),
                         testing_support::CaseName());

TEST_F(DurableFile, WriteFolderAFullDiskLeavesNothingAndNamesTheFile) {
    std::string whyNot;
    if (!makeSmallDisk(whyNot)) GTEST_SKIP() << whyNot;
    // 16 KiB of filler leaves no room for the 64 KiB file under sub-unknown, so the failure names
    // that file.
    ASSERT_TRUE(testing_support::fillDisk(work_ / "filler", 16 * 1024));
    const auto failure = writeFolder(work_ / "export", kExport);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, work_ / "export/sub-unknown/beh/other_beh.tsv");
    EXPECT_EQ(failure->reason, "No space left on device");
    // Only the filler remains: every folder and file written before the failure was taken away
    // again.
    EXPECT_EQ(namesUnder(work_), std::vector<std::string>{"filler"}) << "nothing half-written";
}

TEST_F(DurableFile, WriteFolderAFolderThatTakesNoNewFolderLeavesNothing) {
    // Mode 0755 on work: only its owner may add the export folder.
    fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    std::string whyNot;
    const auto outcome = testing_support::runUnprivileged(
        [&]() -> std::string {
            const auto failure = writeFolder(work_ / "export", kExport);
            return failure ? failure->path.string() + ": " + failure->reason : "written";
        },
        whyNot);
    if (!outcome) GTEST_SKIP() << whyNot;
    EXPECT_EQ(*outcome, (work_ / "export").string() + ": Permission denied");
    // The folder is left with no entry at all.
    EXPECT_TRUE(fs::is_empty(work_));
}

TEST(SystemReason, IsTheSystemsWords) {
    // systemReason gives the system's text for an errno value. tooLargeReason gives the message
    // that readSmallFile reports, with the limit in bytes.
    EXPECT_EQ(systemReason(ENOSPC), "No space left on device");
    EXPECT_EQ(tooLargeReason(4096), "Too large (more than 4096 bytes)");
}

}  // namespace
}  // namespace korvanel
