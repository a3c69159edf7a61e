// The graph's texts read whole in the real program, in English and in
// Mandarin: the level labels and the title over the traces that run through
// them (the network analyzer's sweep along its top label, the zero span's
// trace over the level scale), and the line markers' number boxes, which
// cover neither the title nor one another when markers stand close together
// or on one point (channel power, adjacent channel power).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/tests/system_screens_support.h"
#include "platform/window/paint.h"
#include "screens/measurement_base.h"
#include "widgets/color_scheme.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/tests/text_overlap.h"

using namespace system_screens;

namespace {

// The pens of the traces: live (plain, passed, failed) and reference.
constexpr ColorSchemeIndex kTracePens[] = {28, 24, 25, 36};
// A text reads whole over a trace when its letters stand over the trace,
// which is seen between them; a pixel around the text's ink counts.
constexpr int kRing = 1;
// How far beside a text a trace counts as running across it.
constexpr int kBeside = 4;

// The start's upload holds the keys back until the board has answered it.
std::string Waits(int seconds) {
    std::string out;
    for (int i = 0; i < seconds; ++i) out += "wait 1000\n";
    return out;
}

class GraphTexts : public SystemScreens, public ::testing::WithParamInterface<int> {
  protected:
    // The program starts on `mode` ("1" network analyzer, "2" spectrum
    // analyzer) in the language of the test.
    void StartOn(const char* mode) {
        root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
        root.Write("FlashFX Disk/System/mode.txt", mode);
        // The same traces at every run.
        root.Write("scene.json", R"({"receiver": {"noise_variation": false}})");
    }

    CGraphWidget* Graph() {
        auto* screen = dynamic_cast<CMeasurementBase*>(Current());
        if (!screen || !screen->GetGraphPanel()) return nullptr;
        return screen->GetGraphPanel()->GetGraph();
    }

    // The level labels and the title as the screen shows them: each text is
    // drawn alone, black on white, in its font and box; its letter pixels
    // are those it covers more than half. A letter pixel that the screen
    // shows in a trace's pen, in a column where the trace shows beside the
    // letters too, is covered by the trace.
    // The count of texts that a trace runs across: a trace's pixels in the
    // rows of the letters, just beside them.
    int LookAtScaleTexts(const std::string& state) {
        CGraphWidget* graph = Graph();
        if (!graph) {
            ADD_FAILURE() << state << ": no graph";
            return 0;
        }
        std::set<COLORREF> pens;
        for (ColorSchemeIndex pen : kTracePens) pens.insert(graph->GetScheme()->GetColor(pen));
        const plat::Bitmap screen = plat::screen_snapshot();
        auto is_trace = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < screen.width() && y < screen.height() &&
                   pens.count(screen.pixel(x, y)) > 0;
        };
        DrawnTexts texts;
        graph->CollectTexts(texts);
        int looked = 0, crossed = 0;
        for (const DrawnText& t : texts) {
            if (t.text.empty() || (t.where != "title" && t.where.rfind("level label", 0) != 0))
                continue;
            ++looked;
            plat::Bitmap alone =
                plat::Bitmap::create(screen.width(), screen.height(), plat::RGB(255, 255, 255));
            plat::Dc dc(alone);
            dc.select_font(t.font);
            dc.set_bk_mode(plat::TRANSPARENT);
            dc.set_text_color(plat::RGB(0, 0, 0));
            plat::Rect box = t.box;
            dc.draw_text(t.text, box, t.format);
            const plat::Rect ink = text_overlap::InkRect(t);
            auto is_letter = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < alone.width() && y < alone.height() &&
                       plat::GetRValue(alone.pixel(x, y)) < 128;
            };
            // A trace stands on a letter only in a column where the letters
            // would hide it whole: a column that shows the trace beside the
            // letters shows none on them.
            int letters = 0, covered = 0;
            for (int x = ink.left - kRing; x < ink.right + kRing; ++x) {
                int on = 0, off = 0;
                for (int y = ink.top - kRing; y < ink.bottom + kRing; ++y) {
                    letters += is_letter(x, y);
                    // Off the text's ink, its faint edges included.
                    const bool inked = x >= 0 && y >= 0 && x < alone.width() &&
                                       y < alone.height() &&
                                       alone.pixel(x, y) != plat::RGB(255, 255, 255);
                    if (is_trace(x, y)) on += is_letter(x, y), off += !inked;
                }
                if (off > 0) covered += on;
            }
            if (covered > 0)
                failures.push_back(state + ": " + t.where + " " + text_overlap::Quoted(t.text) +
                                   ": a trace on " + std::to_string(covered) +
                                   " pixels of its letters where it shows beside them (" +
                                   std::to_string(letters) + " letter pixels)");
            bool across = false;
            for (int y = ink.top; y < ink.bottom && !across; ++y)
                for (int x = ink.left - kBeside; x < ink.right + kBeside && !across; ++x)
                    across = is_trace(x, y);
            crossed += across;
        }
        EXPECT_GT(looked, 5) << state << ": the scale's texts are not shown";
        return crossed;
    }

    // The screen the program starts on (`mode`) after its first sweeps: a
    // trace runs across its scale, whose texts read whole.
    void ScaleOverFirstSweep(const char* mode, const std::string& state) {
        StartOn(mode);
        int looked = 0, crossed = 0;
        Probe(21, [&] {
            ++looked;
            crossed = LookAtScaleTexts(state);
        });
        ASSERT_EQ(Run(Waits(10) + "shot " + Shot(1) + "\nkey F21\nquit\n"), 0);
        EXPECT_EQ(looked, 1);
        EXPECT_GT(crossed, 0) << state << ": no trace runs across the scale";
        EXPECT_TRUE(failures.empty()) << failures.size() << " texts covered:\n" << Report();
    }

    // The graph's texts, the markers' number boxes among them, cover no
    // other; `numbers` of the number boxes are shown.
    void LookForOverlaps(const std::string& state, size_t numbers) {
        CGraphWidget* graph = Graph();
        ASSERT_NE(graph, nullptr) << state << ": no graph";
        DrawnTexts texts;
        graph->CollectTexts(texts);
        size_t shown = 0;
        for (const DrawnText& t : texts)
            if (t.where.rfind("marker number", 0) == 0) ++shown;
        EXPECT_EQ(shown, numbers) << state;
        for (const text_overlap::Overlap& o : text_overlap::FindOverlaps(texts))
            failures.push_back(state + ": " + text_overlap::Describe(texts, o));
    }

    // A screenshot of the state a check looks at, in the device root: taking
    // it waits until the screen shows what the keys before it asked for.
    std::string Shot(int n) {
        return (root.path() / ("graph" + std::to_string(n) + ".png")).string();
    }

    std::string Report() const {
        std::string out;
        for (const std::string& f : failures) out += f + "\n";
        return out;
    }

    std::vector<std::string> failures;
};

// Adjacent channel power at its defaults puts the adjacent channels' inner
// markers on the channel's own; channel power over 3 GHz of the 3.6 GHz
// span puts its start marker's line under the title and its stop marker's
// under the marker table.
TEST_P(GraphTexts, ChannelMarkersNumbersCoverNoText) {
    StartOn("2");
    Probe(21, [&] {
        LookForOverlaps("adjacent channel power", 6);
        LookAtScaleTexts("adjacent channel power");
    });
    Probe(22, [&] {
        LookForOverlaps("channel power", 2);
        LookAtScaleTexts("channel power");
    });
    // Full span (frequency page, S6); the measure page, adjacent channel
    // power (S3) on (S1); back, channel power (S2) on (S1), its width (S2)
    // 3000 MHz.
    ASSERT_EQ(
        Run(Waits(10) + "key F13\nkey F6\nkey F16\nkey F3\nkey F1\n" + Waits(4) + "shot " +
            Shot(1) +
            "\nkey F21\nkey F8\nkey F2\nkey F1\nkey F2\nkey 3\nkey 0\nkey 0\nkey 0\nkey F3\n" +
            Waits(4) + "shot " + Shot(2) + "\nkey F22\nquit\n"),
        0);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts covered:\n" << Report();
}

// Marker 1 on the strongest carrier (940 MHz) with the sweep starting at
// 935 MHz: at the graph's left edge its line's number box goes right of the
// line, under the title and beside the level labels.
TEST_P(GraphTexts, AMarkerAtTheLeftEdgeCoversNoText) {
    StartOn("2");
    int looked = 0;
    Probe(21, [&] {
        ++looked;
        LookForOverlaps("marker at the left edge", 1);
    });
    // Start (M1, S1) 935 MHz; the marker page (M5): marker on (S2), to the
    // highest peak (S3).
    ASSERT_EQ(Run(Waits(10) + "key F13\nkey F1\nkey 9\nkey 3\nkey 5\nkey F3\n" + Waits(6) +
                  "key F17\nkey F2\nkey F3\n" + Waits(6) + "shot " + Shot(1) + "\nkey F21\nquit\n"),
              0);
    EXPECT_EQ(looked, 1);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts covered:\n" << Report();
}

// In zero span the trace fills the middle of the scale with its noise.
TEST_P(GraphTexts, ZeroSpanScaleReadsWholeOverItsTrace) {
    StartOn("2");
    int looked = 0, crossed = 0;
    Probe(21, [&] {
        ++looked;
        crossed = LookAtScaleTexts("zero span");
    });
    // The frequency page, span 0 MHz.
    ASSERT_EQ(Run(Waits(10) + "key F13\nkey F4\nkey 0\nkey F3\n" + Waits(8) + "shot " + Shot(1) +
                  "\nkey F21\nquit\n"),
              0);
    EXPECT_EQ(looked, 1);
    EXPECT_GT(crossed, 0) << "no trace runs across the scale";
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts covered:\n" << Report();
}

// The first screens a user meets: the network analyzer's factory sweep runs
// along the top of its scale ("-10.00"), the spectrum analyzer's noise floor
// across its lower labels ("-60.0").
TEST_P(GraphTexts, NetworkAnalyzerScaleReadsWholeOverItsSweep) {
    ScaleOverFirstSweep("1", "network analyzer sweep");
}

TEST_P(GraphTexts, SpectrumAnalyzerScaleReadsWholeOverItsSweep) {
    ScaleOverFirstSweep("2", "spectrum analyzer sweep");
}

INSTANTIATE_TEST_SUITE_P(Languages, GraphTexts,
                         ::testing::Values(kLanguageEnglish, kLanguageMandarin),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kLanguageEnglish ? std::string("English")
                                                                   : std::string("Mandarin");
                         });

}  // namespace
