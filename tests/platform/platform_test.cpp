// The platform layer's looks at the system: file kinds and times, local time and its UTC
// offset, UTF-8 paths, the program's own folder.

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <stdlib.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_status.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "platform/program_arguments.h"
#include "platform/user_folders.h"
#include "support/case_name.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

using PlatformFolder = testing_support::TemporaryFolderTest;

// --- File kinds, sizes and times ---

TEST_F(PlatformFolder, StatusTellsKindSizeAndIdentity) {
    // The five bytes written here are what the size check below expects; the second file has the
    // same content so that only its identity, not its size or data, can tell it apart.
    const fs::path file = root / "run.csv";
    std::ofstream(file, std::ios::binary) << "12345";
    std::ofstream(root / "other.csv", std::ios::binary) << "12345";
    fs::create_directory(root / "folder");

    const std::optional<FileStatus> regular = fileStatus(file);
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->kind, FileKind::regular);
    EXPECT_EQ(regular->size, 5);
    // Asking again for the same file must give the same identity and device, so the pair can
    // recognise a file across separate calls.
    EXPECT_EQ(fileStatus(file)->identity, regular->identity);
    EXPECT_EQ(fileStatus(file)->device, regular->device);
    // Two different files in one folder share a device but must differ in identity.
    EXPECT_NE(fileStatus(root / "other.csv")->identity, regular->identity);
    EXPECT_EQ(fileStatus(root / "other.csv")->device, regular->device);
    EXPECT_EQ(fileStatus(root / "folder")->kind, FileKind::folder);
    EXPECT_EQ(entryStatus(file)->kind, FileKind::regular);
}

// A failing lookup returns an empty optional and reports the system error number through the
// optional out-parameter.
TEST_F(PlatformFolder, StatusOfAMissingFileSaysWhy) {
    int error = 0;
    EXPECT_FALSE(fileStatus(root / "missing.csv", &error));
    EXPECT_EQ(error, ENOENT);
    // Reset before the second lookup, so a leftover ENOENT from the first call cannot make the
    // second check pass.
    error = 0;
    EXPECT_FALSE(entryStatus(root / "missing.csv", &error));
    EXPECT_EQ(error, ENOENT);
}

#if !defined(_WIN32)
// The same checks as above, now compared field by field with what stat itself reports for the
// file.
TEST_F(PlatformFolder, StatusTellsKindSizeAndWhichFile) {
    const fs::path file = root / "run.csv";
    std::ofstream(file, std::ios::binary) << "12345";
    fs::create_directory(root / "folder");
    // The link target is relative, so it resolves against the link's own folder to the regular
    // file made just above.
    fs::create_symlink("run.csv", root / "link.csv");
    // A FIFO is neither a regular file nor a folder, so it must come back as the catch-all kind.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct stat own {};
    ASSERT_EQ(::stat(file.c_str(), &own), 0);

    const std::optional<FileStatus> regular = fileStatus(file);
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->kind, FileKind::regular);
    EXPECT_EQ(regular->size, 5);
    EXPECT_EQ(regular->identity, static_cast<std::uint64_t>(own.st_ino));
    EXPECT_EQ(regular->device, static_cast<std::uint64_t>(own.st_dev));
    EXPECT_EQ(regular->modifiedSeconds(), static_cast<std::int64_t>(own.st_mtime));

    EXPECT_EQ(fileStatus(root / "folder")->kind, FileKind::folder);
    EXPECT_EQ(fileStatus(root / "fifo")->kind, FileKind::other);
    // A character device also falls into the catch-all kind.
    EXPECT_EQ(fileStatus("/dev/null")->kind, FileKind::other);
    // fileStatus follows the link, entryStatus does not.
    EXPECT_EQ(fileStatus(root / "link.csv")->identity, regular->identity);
    EXPECT_EQ(entryStatus(root / "link.csv")->kind, FileKind::symbolicLink);
    EXPECT_EQ(entryStatus(file)->kind, FileKind::regular);
}

// The link points at a name that was never created: following it fails with ENOENT, while the
// entry itself still exists as a link.
TEST_F(PlatformFolder, StatusOfADanglingLinkSaysWhy) {
    fs::create_symlink("gone.csv", root / "dangling.csv");
    int error = 0;
    EXPECT_FALSE(fileStatus(root / "dangling.csv", &error));
    EXPECT_EQ(error, ENOENT);
    ASSERT_TRUE(entryStatus(root / "dangling.csv"));
    EXPECT_EQ(entryStatus(root / "dangling.csv")->kind, FileKind::symbolicLink);
}

#endif

// modifiedSeconds rounds towards minus infinity, not towards zero: -1 ns gives -1 rather than the
// 0 that truncating division would give, and -1'000'000'001 ns gives -2.
TEST(FileStatusTimes, SecondsRoundDownAlsoBeforeTheEpoch) {
    const auto at = [](std::int64_t nanoseconds) {
        FileStatus status;
        status.modifiedNanoseconds = nanoseconds;
        return status.modifiedSeconds();
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(1'999'999'999), 1);
    EXPECT_EQ(at(-1), -1);
    EXPECT_EQ(at(-1'000'000'000), -1);
    EXPECT_EQ(at(-1'000'000'001), -2);
}

// --- Calendar arithmetic and the local time zone ---

struct UtcCase {
    // Used by PrintTo and as the generated test name, so it must be unique and valid as a test
    // name.
    std::string name;
    LocalDateTime at;
    std::int64_t seconds;
};

// Google Test calls this to print the parameter in failure messages, showing the case's name
// instead of raw bytes.
void PrintTo(const UtcCase& c, std::ostream* out) {
    *out << c.name;
}

class UtcEpoch : public testing::TestWithParam<UtcCase> {};

// As timegm reads the fields, out-of-range ones carrying over.
TEST_P(UtcEpoch, CountsSecondsAsTheCalendarDoes) {
    // Each expected value is checked twice, against utcEpochSeconds and against the C library's
    // own conversion, so a wrong constant fails too.
    const UtcCase& c = GetParam();
    EXPECT_EQ(utcEpochSeconds(c.at), c.seconds);
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0.
    fields.tm_year = c.at.year - 1900;
    fields.tm_mon = c.at.month - 1;
    fields.tm_mday = c.at.day;
    fields.tm_hour = c.at.hour;
    fields.tm_min = c.at.minute;
    fields.tm_sec = c.at.second;
#if defined(_WIN32)
    EXPECT_EQ(static_cast<std::int64_t>(::_mkgmtime(&fields)), c.seconds);
#else
    EXPECT_EQ(static_cast<std::int64_t>(::timegm(&fields)), c.seconds);
#endif
}

// Worked carry-overs: 2016-12-31 23:59:60 is 2017-01-01 00:00:00 (1'483'228'800); January 32 of
// 2026 is February 1 (1'767'225'600 plus 31 days of 86'400 s = 1'769'904'000); month 0 of 2026 is
// December 1 of 2025 (1'764'547'200).
INSTANTIATE_TEST_SUITE_P(
    Moments, UtcEpoch,
    testing::Values(UtcCase{"the_epoch", {1970, 1, 1, 0, 0, 0}, 0},
                    UtcCase{"a_second_before", {1969, 12, 31, 23, 59, 59}, -1},
                    UtcCase{"a_leap_day", {2000, 2, 29, 0, 0, 0}, 951'782'400},
                    UtcCase{"a_run", {2026, 12, 13, 14, 30, 5}, 1'797'172'205},
                    UtcCase{
                        "second_60_is_the_next_minute", {2016, 12, 31, 23, 59, 60}, 1'483'228'800},
                    UtcCase{"day_32_is_the_next_month", {2026, 1, 32, 0, 0, 0}, 1'769'904'000},
                    UtcCase{"month_13_is_the_next_year", {2025, 13, 1, 0, 0, 0}, 1'767'225'600},
                    UtcCase{"month_0_is_the_year_before", {2026, 0, 1, 0, 0, 0}, 1'764'547'200}),
    testing_support::CaseName());

#if !defined(_WIN32)
// Sets the process's time zone for one test.
class TimeZone {
public:
    // The old value is copied into a string first, because a later setenv may overwrite the buffer
    // getenv returned; tzset makes the C library reread TZ.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Copying is forbidden, so the saved value is restored exactly once, by one destructor.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
    ~TimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset at construction, so the destructor unsets it again instead of
    // setting it to an empty string.
    std::optional<std::string> old_;
};

#endif

struct ZoneCase {
    std::string name;
    // Points at the string literals in kZoneCases, which live for the whole program.
    const char* zone;
    std::int64_t moment;
    LocalDateTime local;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalTime : public testing::TestWithParam<ZoneCase> {};

TEST_P(LocalTime, ReadsTheWallClockAndItsOffset) {
    const ZoneCase& c = GetParam();
#if defined(_WIN32)
    GTEST_SKIP() << "Windows reads no tz database zone name (" << c.zone << ") from TZ";
#endif
    // The zone data lookup assumes the usual system location; without that file the zone cannot be
    // loaded, so the case is skipped rather than failed.
    if (!fs::exists(fs::path("/usr/share/zoneinfo") / c.zone))
        GTEST_SKIP() << "no time zone data for " << c.zone;
#if !defined(_WIN32)
    // The zone stays set until the end of the test, then the previous TZ comes back.
    const TimeZone zone(c.zone);
#endif
    EXPECT_EQ(localTimeAt(c.moment), c.local);
    // And back again.
    EXPECT_EQ(epochSeconds(c.local), c.moment);
    LocalDateTime withoutOffset = c.local;
    withoutOffset.utcOffsetMinutes.reset();
    EXPECT_EQ(epochSeconds(withoutOffset), c.moment);
}

// The local time ends with its offset from UTC in minutes.
// clang-format off
const ZoneCase kZoneCases[] = {
    {.name = "utc",                  .zone = "UTC",              .moment = 1'797'172'205,
     .local = {2026, 12, 13, 14, 30, 5, 0}},
    {.name = "berlin_in_winter",     .zone = "Europe/Berlin",    .moment = 1'797'172'205,
     .local = {2026, 12, 13, 15, 30, 5, 60}},
    {.name = "berlin_in_summer",     .zone = "Europe/Berlin",    .moment = 1'782'907'200,
     .local = {2026, 7, 1, 14, 0, 0, 120}},
    {.name = "kolkata_half_an_hour", .zone = "Asia/Kolkata",     .moment = 1'797'172'205,
     .local = {2026, 12, 13, 20, 0, 5, 330}},
    {.name = "st_johns_behind_utc",  .zone = "America/St_Johns", .moment = 1'782'907'200,
     .local = {2026, 7, 1, 9, 30, 0, -150}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Zones, LocalTime, testing::ValuesIn(kZoneCases),
                         testing_support::CaseName());

// The local time is bracketed between two whole-second readings of the clock taken just before and
// after, so its moment must fall between them.
TEST(LocalTimeNow, IsTheSystemsClock) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const LocalDateTime now = localNow();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_TRUE(now.utcOffsetMinutes);
    EXPECT_GE(epochSeconds(now), before);
    EXPECT_LE(epochSeconds(now), after);
}

// --- UTF-8 paths ---

TEST_F(PlatformFolder, AUtf8NameIsTheSameBytesOnTheDisk) {
    const std::string name = "\xC5\x81ukasz_\xE6\xB8\xAC\xE8\xA9\xA6.csv";  // Łukasz_測試.csv
    // The path is built from the UTF-8 bytes, and reading its name back must give those same
    // bytes.
    const fs::path file = root / pathOfUtf8(name);
    std::ofstream(file, std::ios::binary) << "x";
    EXPECT_EQ(utf8Of(file.filename()), name);
    EXPECT_EQ(utf8Of(pathOfUtf8(name)), name);
    // The name in the folder is those UTF-8 bytes, whatever the process's locale.
    const fs::directory_iterator entry(root);
#if defined(_WIN32)
    // On Windows the native name is UTF-16, so the same characters are compared as wide text.
    EXPECT_EQ(entry->path().filename().native(), L"\u0141ukasz_\u6E2C\u8A66.csv");
#else
    EXPECT_EQ(entry->path().filename().native(), name);
#endif
}

#if defined(_WIN32)
// The narrow argv of a Windows program is in the ANSI code page: the arguments come from the
// wide command line instead, whatever argv holds.
TEST(ProgramArguments, AreTheWideCommandLinesArgumentsAfterTheProgramsName) {
    // The argv given here is deliberately different from the process's real arguments; the result
    // must follow the process's wide command line, converted to UTF-8.
    std::string program = "korvanel-sim";
    std::string first = "--journal";
    char* argv[] = {program.data(), first.data(), nullptr};
    const std::vector<std::string> arguments = programArguments(2, argv);
    // __argc counts the program's name, which the result leaves out.
    ASSERT_EQ(arguments.size(), static_cast<std::size_t>(__argc - 1));
    for (int n = 1; n < __argc; ++n) {
        std::wstring wide = __wargv[n];
        EXPECT_EQ(pathOfUtf8(arguments[static_cast<std::size_t>(n - 1)]).native(), wide);
    }
}
#else
TEST(ProgramArguments, AreTheArgumentsAfterTheProgramsName) {
    std::string program = "korvanel-sim";
    std::string first = "--journal";
    std::string second = "\xC5\x81ukasz.csv";
    char* argv[] = {program.data(), first.data(), second.data(), nullptr};
    // Only the entries after the program's name are returned, UTF-8 bytes passed through
    // unchanged; with argc 1 nothing is left.
    EXPECT_EQ(programArguments(3, argv), (std::vector<std::string>{first, second}));
    EXPECT_TRUE(programArguments(1, argv).empty());
}
#endif

// --- The program's own folder ---

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    const fs::path folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.is_absolute());
#if defined(_WIN32)
    EXPECT_TRUE(fs::is_regular_file(folder / "platform_test.exe")) << folder.string();
#else
    // On Linux /proc/self/exe links to the running binary; resolving it gives the expected folder.
    EXPECT_EQ(folder, fs::canonical("/proc/self/exe").parent_path());
#endif
}

#if defined(_WIN32)
TEST(UserJournalFolder, IsInTheLocalApplicationDataFolder) {
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(localAppData, nullptr) << "no LOCALAPPDATA to compare with";
    // The journal folder is a fixed pair of subfolders under the user's local application data
    // folder.
    EXPECT_EQ(userJournalFolder(), fs::path(localAppData) / "Korvanel" / "runs");
}
#else
TEST(UserJournalFolder, FollowsTheEnvironmentsDataFolder) {
    // Either variable may be unset and so null; the folder chosen from the real environment must
    // match what journalFolder chooses from these same raw values.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(userJournalFolder(), journalFolder(xdg, home));
}
#endif

}  // namespace
}  // namespace korvanel
