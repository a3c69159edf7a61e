/*
 * Places twelve signal bars in a row at fixed pixel positions and fills them from a satellite
 * sentence. SetFromSentence sets each bar's value and caption and records in hasSet_ whether a
 * sentence was given. Update and Draw paint the bars only when hasSet_ is true.
 */
#include "widgets/satellite_bars.h"

#include <algorithm>

namespace {
constexpr double kFirstLeft = 325.0;
constexpr double kPitch = 29.5;
constexpr int kBarWidth = 20;
constexpr int kTop = 340;
constexpr int kBottom = 440;
}  // namespace

CSatelliteBars::CSatelliteBars(plat::Window* owner) : owner_(owner) {
    for (int i = 0; i < kBarCount; ++i) {
        // Left edges step 29.5 pixels and are truncated: bar 0 at 325, bar 1 at 354 (from 354.5),
        // bar 2 at 384. With 20-pixel bars, the gaps alternate between 9 and 10 pixels.
        const int x = static_cast<int>(kFirstLeft + kPitch * i);
        bars_[static_cast<size_t>(i)] =
            std::make_unique<CSignalBar>(i, x, kTop, x + kBarWidth, kBottom, kMaxSnr);
    }
}

CSatelliteBars::~CSatelliteBars() = default;

void CSatelliteBars::Update(const CGsvSentence* sentence) {
    SetFromSentence(sentence);
    if (!hasSet_) return;
    for (auto& bar : bars_) bar->Draw();
}

void CSatelliteBars::SetFromSentence(const CGsvSentence* sentence) {
    hasSet_ = sentence != nullptr;
    int n = 0;
    if (sentence)
        n = std::min({sentence->GetSatellitesInView(), sentence->GetSatelliteCount(), kBarCount});
    for (int i = 0; i < kBarCount; ++i) {
        auto& bar = *bars_[static_cast<size_t>(i)];
        auto& caption = captions_[static_cast<size_t>(i)];
        if (i < n) {
            const SatelliteRecord& s = sentence->GetSatellites()[i];
            bar.SetValue(static_cast<int>(s.snr));
            // The number is padded to three characters, so 7 becomes "  7".
            caption = core::FormatText("%3d", static_cast<int>(s.prn));
        } else {
            // Bars past the filled ones are zeroed and lose their caption, so nothing from an
            // earlier, longer set remains.
            bar.SetValue(0);
            caption.clear();
        }
    }
}

core::Text CSatelliteBars::GetCaption(int i) const {
    if (i < 0 || i >= kBarCount) return {};
    return captions_[static_cast<size_t>(i)];
}

void CSatelliteBars::Draw(plat::Dc& dc) const {
    if (!hasSet_) return;
    for (const auto& bar : bars_) bar->Draw(dc);
}
