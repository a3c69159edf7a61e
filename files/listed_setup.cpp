#include "files/listed_setup.h"

#include "core/frequency_range.h"
#include "core/params.h"
#include "files/meas_setup.h"
#include "platform/text/utf.h"

namespace {

std::optional<SetupFrequencySpan> SpanOf(const CMeasSetup& setup) {
    const CFrequencyRange* range = setup.GetFrequencyRange();
    if (!range) return std::nullopt;
    return SetupFrequencySpan{range->GetStart(), range->GetStop()};
}

std::optional<SetupBandwidths> BandwidthsOf(const CMeasSetup& setup) {
    const CChoiceBlock* block = setup.GetBandwidthSettings();
    if (!block) return std::nullopt;
    return SetupBandwidths{block->GetRbwIndex(), block->GetVbwIndex()};
}

}  // namespace

CListedSetup::CListedSetup(std::unique_ptr<CMeasSetup> setup,
                           std::shared_ptr<const Listing> listing)
    : listing_(std::move(listing)) {
    if (!setup) return;
    core::Text file = setup->GetFilePath();
    if (listing_) {
        const core::Text& folder = listing_->folder;
        in_folder_ = file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
                     file[folder.size()] == u'\\';
        if (in_folder_) file.erase(0, folder.size() + 1);
    }
    file_ = plat::to_utf8(file);
    measurement_class_ = setup->GetMeasurementClass();
    measurement_id_ = setup->GetMeasurementId();
    save_time_ = setup->GetSaveTime();
    band_ = setup->GetBand();
    if (!listing_) {
        setup_ = std::move(setup);
        return;
    }
    span_ = SpanOf(*setup);
    bandwidths_ = BandwidthsOf(*setup);
}

CListedSetup::~CListedSetup() = default;

CListedSetup* CListedSetup::From(CSortedItem* item) {
    return dynamic_cast<CListedSetup*>(item);
}

ISetupEntry* CListedSetup::EntryOf(CSortedItem* item) {
    return dynamic_cast<ISetupEntry*>(item);
}

core::Text CListedSetup::NameFromPath(const core::Text& path) {
    const size_t slash = path.find_last_of(u"\\/");
    core::Text name = slash == core::Text::npos ? path : path.substr(slash + 1);
    // Setup files end in ".tws", trace files in ".twf".
    for (std::u16string_view extension : {u".tws", u".twf"}) {
        if (core::EndsWithIgnoreCase(name, extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    }
    return name;
}

bool CListedSetup::IsValidName(const core::Text& name) {
    return core::IsValidFileName(name);
}

core::Text CListedSetup::GetName() const {
    return NameFromPath(plat::from_utf8(file_));
}

core::Text CListedSetup::GetEntryFileName() const {
    return GetName();
}

CMeasSetup* CListedSetup::GetSetup() const {
    if (!setup_ && listing_ && listing_->read && !file_.empty())
        setup_ = listing_->read(GetFilePath());
    return setup_.get();
}

uint32_t CListedSetup::GetModeId() const {
    return static_cast<uint32_t>(GetMeasurementClass());
}

core::Text CListedSetup::GetFilePath() const {
    if (Kept()) return Kept()->GetFilePath();
    return in_folder_ ? listing_->folder + u"\\" + plat::from_utf8(file_) : plat::from_utf8(file_);
}

uint32_t CListedSetup::GetDate() const {
    return static_cast<uint32_t>(GetEntryTime());
}

std::time_t CListedSetup::GetEntryTime() const {
    return Kept() ? Kept()->GetSaveTime() : save_time_;
}

ISetupEntry* CListedSetup::GetNextEntry() const {
    return EntryOf(NextItem());
}

int32_t CListedSetup::GetMeasurementClass() const {
    return Kept() ? Kept()->GetMeasurementClass() : measurement_class_;
}

int32_t CListedSetup::GetMeasurementId() const {
    return Kept() ? Kept()->GetMeasurementId() : measurement_id_;
}

std::optional<SetupFrequencySpan> CListedSetup::GetFrequencySpan() const {
    return Kept() ? SpanOf(*Kept()) : span_;
}

const ISetupBand* CListedSetup::GetSignalBand() const {
    return Kept() ? Kept()->GetBand() : band_;
}

std::optional<SetupBandwidths> CListedSetup::GetBandwidths() const {
    return Kept() ? BandwidthsOf(*Kept()) : bandwidths_;
}

core::Text CListedSetup::GetInstrumentName() const {
    return Kept() ? Kept()->GetClassName() : CMeasSetup::ClassNameOf(measurement_class_);
}

core::Text CListedSetup::GetMeasurementName() const {
    return Kept() ? Kept()->GetMeasurementName()
                  : CMeasSetup::MeasurementNameOf(measurement_class_, measurement_id_);
}

core::Text CListedSetup::GetMeasurementText() const {
    return Kept() ? Kept()->GetMeasurementDescription()
                  : CMeasSetup::MeasurementDescriptionOf(measurement_class_, measurement_id_);
}

std::unique_ptr<SetupRecall> SetupRecallOf(CSortedItem* item) {
    if (!item) return nullptr;
    auto recall = std::make_unique<SetupRecall>();
    recall->mode_id = item->GetModeId();
    if (const CListedSetup* listed = CListedSetup::From(item))
        recall->measurement_id = listed->GetMeasurementId();
    recall->path = item->GetFilePath();
    recall->name = item->GetName();
    return recall;
}

bool PostSetupRecall(plat::CWnd* window, CSortedItem* item) {
    std::unique_ptr<SetupRecall> recall = SetupRecallOf(item);
    return recall && PostCommandObject<kCmdRecallSetup>(window, std::move(recall));
}
