// How long the program takes to show its window, against an empty Qt window of the same size
// and a window of that size with one line of text, started in turn on the same X server. A
// start is timed from the process's creation until its window is mapped and its middle pixel
// painted (the X server's root is black, the painted windows are not). Prints the median of
// each and the program's ratio to the empty window against the goal (at most 1.3), and the
// fastest start of each, which a busy machine spoils least.
//
//   startup_bench PROGRAM EMPTY_WINDOW TEXT_WINDOW [STARTS]
// Built and run by: bench/time-startup (which starts Xvfb and names it in DISPLAY)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultStarts = 7;
constexpr double kGoal = 1.3;
constexpr auto kTimeout = std::chrono::seconds(30);
// The preferences of a run with keys y and n, so that no dialog opens over the window.
constexpr const char* kPrefs = "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE";

struct Start {
    std::string program;
    fs::path folder;  // working folder and home of the started process
};

// The mapped top-level window of at least 200 x 200 pixels, if `event` maps one.
std::optional<Window> mappedWindow(Display* display, const XEvent& event) {
    if (event.type != MapNotify || event.xmap.override_redirect) return std::nullopt;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, event.xmap.window, &attributes) == 0) return std::nullopt;
    if (attributes.width < 200 || attributes.height < 200) return std::nullopt;
    return event.xmap.window;
}

bool painted(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    XImage* pixel = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (pixel == nullptr) return false;
    const unsigned long value = XGetPixel(pixel, 0, 0);
    XDestroyImage(pixel);
    return value != 0;
}

// Seconds from the start of the process until its window is painted; nothing on a timeout.
std::optional<double> timeStart(const Start& start) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: no X display (DISPLAY)\n");
        std::exit(1);
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    fs::create_directories(start.folder);
    std::ofstream(start.folder / "PREFS", std::ios::binary) << kPrefs;
    const std::string home = "HOME=" + start.folder.string();
    const std::string data = "XDG_DATA_HOME=" + (start.folder / "data").string();
    const std::string config = "XDG_CONFIG_HOME=" + (start.folder / "config").string();
    fs::create_directories(start.folder / "runtime");
    fs::permissions(start.folder / "runtime", fs::perms::owner_all);
    const std::string runtime = "XDG_RUNTIME_DIR=" + (start.folder / "runtime").string();
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        const bool replaced = entry.starts_with("HOME=") || entry.starts_with("XDG_DATA_HOME=") ||
                              entry.starts_with("XDG_CONFIG_HOME=") ||
                              entry.starts_with("XDG_RUNTIME_DIR=");
        if (!replaced) env.push_back(*e);
    }
    env.push_back(const_cast<char*>(home.c_str()));
    env.push_back(const_cast<char*>(data.c_str()));
    env.push_back(const_cast<char*>(config.c_str()));
    env.push_back(const_cast<char*>(runtime.c_str()));
    env.push_back(nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(start.folder);
    char* argv[] = {const_cast<char*>(start.program.c_str()), nullptr};
    pid_t child = 0;
    const auto began = Clock::now();
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv, env.data());
    fs::current_path(previous);
    if (spawned != 0) {
        std::fprintf(stderr, "startup_bench: cannot start %s\n", argv[0]);
        std::exit(1);
    }

    std::optional<Window> window;
    std::optional<double> seconds;
    while (Clock::now() - began < kTimeout) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (!window) window = mappedWindow(display, event);
        }
        if (window && painted(display, *window)) {
            seconds = std::chrono::duration<double>(Clock::now() - began).count();
            break;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, 1);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    XCloseDisplay(display);
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_bench PROGRAM EMPTY_WINDOW TEXT_WINDOW [STARTS]\n");
        return 2;
    }
    const int starts = argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 100) : kDefaultStarts;
    const fs::path work =
        fs::temp_directory_path() / ("korvanel-startup-" + std::to_string(getpid()));
    // The empty window is the reference; a window that draws one line of text says how much of
    // the difference the font system alone takes.
    const std::vector<Start> sides{
        {argv[1], work / "program"}, {argv[2], work / "empty"}, {argv[3], work / "text"}};
    std::vector<std::vector<double>> times(sides.size());
    for (int i = 0; i < starts; ++i) {
        // In turn, each first in its turn, so that none always finds the caches warm.
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(i)) % sides.size();
            const std::optional<double> seconds = timeStart(sides[side]);
            if (!seconds) {
                std::fprintf(stderr, "startup_bench: %s showed no painted window within %lld s\n",
                             sides[side].program.c_str(), static_cast<long long>(kTimeout.count()));
                fs::remove_all(work);
                return 1;
            }
            times[side].push_back(*seconds);
        }
    }
    fs::remove_all(work);
    const double programMedian = median(times[0]);
    const double emptyMedian = median(times[1]);
    const double ratio = programMedian / emptyMedian;
    std::printf("starts: %d of each, in turn\n", starts);
    // The fastest start of each says what the machine's other work left out of the medians.
    const auto fastest = [&](std::size_t side) {
        return *std::min_element(times[side].begin(), times[side].end());
    };
    std::printf("empty Qt window: median %.3f s, fastest %.3f s\n", emptyMedian, fastest(1));
    std::printf("one line of text: median %.3f s, fastest %.3f s (%.2f of the empty window)\n",
                median(times[2]), fastest(2), median(times[2]) / emptyMedian);
    std::printf("korvanel:        median %.3f s, fastest %.3f s\n", programMedian, fastest(0));
    std::printf("ratio:           %.2f (goal: at most %.1f) %s; of the fastest %.2f\n", ratio,
                kGoal, ratio <= kGoal ? "met" : "NOT MET", fastest(0) / fastest(1));
    return 0;
}
