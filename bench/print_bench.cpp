// One 800 x 595 screen from capture to closed printer port, through the
// printing system and the Pagejet driver, in mono and colour at 300 and
// 600 dpi. Reports the time per page and the bytes of the job, beside a
// plain copy of a page's 24-bit pixels at each resolution (the least a page
// can cost) and beside ghostscript's colour and mono inkjet devices printing
// the same screen on the same page (when `gs` is on the PATH), and each
// 600 dpi page as a ratio to ghostscript's measured alongside it.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/dib.h"
#include "platform/kernel/debug_out.h"
#include "platform/kernel/device_root.h"
#include "platform/print/printer_dc.h"
#include "platform/registry/registry.h"

namespace {

namespace fs = std::filesystem;

fs::path SetUpRoot() {
    const fs::path root = fs::temp_directory_path() / ("print-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Windows");
    plat::set_device_root(root);
    fs::copy_file(fs::path(CELVANE_BIN_DIR) / "Pagejet.so", root / "Windows" / "pagejethd.dll");
    plat::RegKey printers, key;
    plat::hkey_local_machine().create(u"Printers", printers);
    printers.set_string(u"DefaultPrinter", u"Pagejet Inkjet");
    printers.create(u"Pagejet Inkjet", key);
    key.set_string(u"Driver", u"pagejethd.dll");
    key.set_string(u"Port", u"LPT1:");
    key.set_string(u"Draft Quality", u"300");
    key.set_string(u"High Quality", u"600");
    return root;
}

void SetMode(bool color, bool high) {
    DEVMODEW m{};
    const std::u16string name = u"Pagejet Inkjet";
    std::copy(name.begin(), name.end(), m.dmDeviceName);
    m.dmSpecVersion = 0x400, m.dmDriverVersion = 0x100, m.dmSize = sizeof m, m.dmFields = 0xD03;
    m.dmOrientation = 1, m.dmPaperSize = 1, m.dmCopies = 1;
    m.dmPrintQuality = high ? -4 : -1;
    m.dmColor = color ? 2 : 1;
    plat::RegKey key;
    plat::hkey_local_machine().open(u"Printers\\Pagejet Inkjet", key);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
    key.set_binary(u"DEVMODE", std::vector<uint8_t>(bytes, bytes + sizeof m));
}

// A screen with text-like detail, colour areas and ramps.
plat::Bitmap Screen() {
    plat::Bitmap screen = plat::Bitmap::create(800, 600, plat::RGB(255, 255, 255));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (y < 100)
                screen.set_pixel(x, y, plat::RGB(x % 256, 40, 200 - y));
            else if ((x / 3 + y / 5) % 7 == 0)
                screen.set_pixel(x, y, plat::RGB(0, 0, 0));
            else if (x > 600)
                screen.set_pixel(x, y, plat::RGB(255, y % 256, 0));
        }
    return screen;
}

// Prints `screen` as the program prints a screen: captured, packed as a
// DIB and stretched over the page's printable width. False when the
// printer gives no context.
bool PrintPage(const plat::Bitmap& screen) {
    plat::Bitmap capture = plat::Bitmap::create(800, 595);
    plat::Dc(capture).bit_blt(0, 0, 800, 595, screen, 0, 0);
    const auto bits = plat::pack_dib_rows(capture, 24);
    plat::BITMAPINFOHEADER header;
    header.biWidth = 800, header.biHeight = 595, header.biBitCount = 24;
    plat::PrinterEntry printer;
    plat::find_default_printer(printer);
    auto dc = plat::PrinterDc::create(printer);
    if (!dc) return false;
    const int w = dc->get_device_caps(plat::HORZRES);
    plat::DocInfo doc;
    doc.lpszDocName = u"bench";
    dc->start_doc(doc);
    dc->start_page();
    dc->stretch_dib_bits(0, 0, w, w * 595 / 800, 0, 0, 800, 595, bits.data(), header,
                         plat::DIB_RGB_COLORS, plat::SRCCOPY);
    dc->end_page();
    dc->end_doc();
    return true;
}

// Removes the spooled jobs; the size of the last.
uint64_t TakeJobs(const fs::path& root) {
    uint64_t job_bytes = 0;
    for (const auto& e : fs::directory_iterator(root / "spool")) {
        job_bytes = fs::file_size(e.path());
        fs::remove(e.path());
    }
    return job_bytes;
}

void BM_PrintScreen(benchmark::State& state) {
    plat::set_debug_to_stderr(false);
    const bool color = state.range(0) != 0, high = state.range(1) == 600;
    const fs::path root = SetUpRoot();
    SetMode(color, high);
    const plat::Bitmap screen = Screen();
    uint64_t job_bytes = 0;
    for (auto _ : state) {
        if (!PrintPage(screen)) {
            state.SkipWithError("no printer context");
            break;
        }
        state.PauseTiming();
        job_bytes = TakeJobs(root);
        state.ResumeTiming();
    }
    state.counters["job_bytes"] = double(job_bytes);
    fs::remove_all(root);
}
BENCHMARK(BM_PrintScreen)
    ->ArgsProduct({{0, 1}, {300, 600}})
    ->ArgNames({"colour", "dpi"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A letter page's printable pixels (as the printer's page surface holds
// them) copied once from one buffer to another.
void BM_PlainPageCopy(benchmark::State& state) {
    const int dpi = int(state.range(0));
    const size_t bytes = size_t(dpi * 8) * size_t(dpi * 1026 / 100) * 3;
    std::vector<uint8_t> from(bytes, 0xFF), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_PlainPageCopy)
    ->Arg(300)
    ->Arg(600)
    ->ArgName("dpi")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same screen as a PostScript page (the picture scaled to the page's
// printable width, at its top), `pages` times over; the pixels are decoded
// once, so each page costs only its rendering and output.
void WritePostScript(const fs::path& path, int pages) {
    const plat::Bitmap screen = Screen();
    std::ofstream out(path);
    out << "%!PS\n/pix <";
    static const char kHex[] = "0123456789abcdef";
    for (int y = 0; y < 595; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint32_t c = screen.pixel(x, y);  // 0x00BBGGRR
            for (const uint32_t v : {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF})
                out << kHex[v >> 4] << kHex[v & 15];
        }
        out << '\n';
    }
    out << "> def\n";
    for (int p = 0; p < pages; ++p)
        out << "gsave 18 " << 774 - 576 * 595 / 800 << " translate 576 " << 576 * 595 / 800
            << " scale 800 595 8 [800 0 0 -595 0 595] pix false 3 colorimage grestore showpage\n";
}

// CPU seconds (user and system) of one ghostscript run printing `file`
// with the inkjet device `device` (cdj550 colour, cdjmono mono); negative
// when it cannot run.
double GhostscriptCpu(const fs::path& file, int dpi, const char* device) {
    const std::string res = "-r" + std::to_string(dpi), in = file.string();
    const std::string device_option = std::string("-sDEVICE=") + device;
    const char* argv[] = {"gs",
                          "-q",
                          "-dNOPAUSE",
                          "-dBATCH",
                          "-dSAFER",
                          device_option.c_str(),
                          "-sPAPERSIZE=letter",
                          res.c_str(),
                          "-sOutputFile=/dev/null",
                          in.c_str(),
                          nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// Ghostscript's CPU per page on `device`: a run of five pages less a run of
// one, over four (the program's start-up left out). The whole one-page run
// is reported beside it.
void GhostscriptPage(benchmark::State& state, const char* device) {
    const int dpi = int(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("print-bench-gs-" + std::to_string(getpid()));
    fs::create_directories(dir);
    WritePostScript(dir / "one.ps", 1);
    WritePostScript(dir / "five.ps", 5);
    double one = 0;
    for (auto _ : state) {
        one = GhostscriptCpu(dir / "one.ps", dpi, device);
        const double five = GhostscriptCpu(dir / "five.ps", dpi, device);
        if (one < 0 || five < 0) {
            state.SkipWithError("gs (ghostscript) does not run");
            break;
        }
        state.SetIterationTime((five - one) / 4);
    }
    state.counters["one_page_run_s"] = one;
    fs::remove_all(dir);
}

// Beside the colour pages and the mono pages.
void BM_GhostscriptColourPage(benchmark::State& state) {
    GhostscriptPage(state, "cdj550");
}
void BM_GhostscriptMonoPage(benchmark::State& state) {
    GhostscriptPage(state, "cdjmono");
}
void GhostscriptRuns(benchmark::internal::Benchmark* b) {
    b->Arg(300)
        ->Arg(600)
        ->ArgName("dpi")
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_GhostscriptColourPage)->Apply(GhostscriptRuns);
BENCHMARK(BM_GhostscriptMonoPage)->Apply(GhostscriptRuns);

// Processor time (user and system) of this process so far, in seconds.
double ProcessCpu() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// A 600 dpi page of the screen as a ratio to ghostscript's page of it on
// its colour or mono inkjet device, the two measured one after the other
// in each run as processor time (user and system), so that both meet the
// same load: the ratio of the medians (goal: at most 1 in colour, 2 in
// mono). Ghostscript's page is a run of more pages less a run of one (20
// more mono pages, whose difference stands well clear of the start-up's
// spread; 4 more colour pages). The time reported is the page's.
void BM_PageOverGhostscript(benchmark::State& state) {
    plat::set_debug_to_stderr(false);
    const bool color = state.range(0) != 0;
    const char* device = color ? "cdj550" : "cdjmono";
    const fs::path root = SetUpRoot();
    SetMode(color, true);
    const plat::Bitmap screen = Screen();
    const fs::path dir = root / "postscript";
    fs::create_directories(dir);
    const int more = color ? 4 : 20;
    WritePostScript(dir / "one.ps", 1);
    WritePostScript(dir / "more.ps", 1 + more);
    std::vector<double> pages, ghostscript_pages;
    for (auto _ : state) {
        const double before = ProcessCpu();
        const bool printed = PrintPage(screen);
        const double page = ProcessCpu() - before;
        TakeJobs(root);
        const double one = GhostscriptCpu(dir / "one.ps", 600, device);
        const double many = GhostscriptCpu(dir / "more.ps", 600, device);
        if (!printed || one < 0 || many < 0) {
            state.SkipWithError(printed ? "gs (ghostscript) does not run" : "no printer context");
            break;
        }
        pages.push_back(page);
        ghostscript_pages.push_back((many - one) / more);
        state.SetIterationTime(page);
    }
    const double floor = Median(ghostscript_pages);
    state.counters["ghostscript_page_ms"] = floor * 1e3;
    state.counters["page_to_ghostscript"] = floor > 0 ? Median(pages) / floor : 0;
    state.counters["goal_ratio"] = color ? 1 : 2;
    fs::remove_all(root);
}
BENCHMARK(BM_PageOverGhostscript)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("colour")
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

}  // namespace
