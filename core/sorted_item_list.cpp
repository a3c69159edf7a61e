#include "core/sorted_item_list.h"

#include <algorithm>
#include <vector>

#include "core/chain.h"

namespace {

enum class SortKey { Operator, Name, Location, Date };

core::Text TextKey(const CSortedItem* item, SortKey key) {
    switch (key) {
        case SortKey::Operator:
            return item->GetOperatorText();
        case SortKey::Name:
            return item->GetName();
        default:
            return item->GetLocationText();
    }
}

// Builds a chain by appending items at its end.
class ChainBuilder {
  public:
    void Append(CSortedItem* item) {
        if (!item) return;
        if (tail_)
            tail_->SetNext(item);
        else
            head_ = item;
        tail_ = item;
        while (tail_->NextItem()) tail_ = tail_->NextItem();
    }
    CSortedItem* Head() const { return head_; }

  private:
    CSortedItem* head_ = nullptr;
    CSortedItem* tail_ = nullptr;
};

// The order a selection sort of the chain gives, one pass at a time taking
// out the smallest (ascending) or largest (descending) item, found in
// O(n log n) by a stable sort of the keys. Such a pass keeps the first of
// equal keys ascending and the last descending. For text keys a pass starts
// at the first item whose key is not empty and any later item with a smaller
// key replaces its candidate, so ascending an empty key behind a filled one
// is taken first; the empty keys before the first filled one, and every
// empty key descending, are never taken and stay at the end in their order.
std::vector<CSortedItem*> SelectionOrder(std::vector<CSortedItem*> items, SortKey key,
                                         bool ascending) {
    struct Keyed {
        CSortedItem* item;
        core::Text text;
        uint32_t date;
    };
    std::vector<CSortedItem*> front, back;
    std::vector<Keyed> keyed;
    bool filled_seen = false;
    for (CSortedItem* item : items) {
        if (key == SortKey::Date) {
            keyed.push_back({item, {}, item->GetDate()});
            continue;
        }
        core::Text text = TextKey(item, key);
        if (!text.empty()) {
            filled_seen = true;
            keyed.push_back({item, std::move(text), 0});
        } else if (ascending && filled_seen) {
            front.push_back(item);
        } else {
            back.push_back(item);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [key](const Keyed& a, const Keyed& b) {
        return key == SortKey::Date ? a.date < b.date : core::CompareUnits(a.text, b.text) < 0;
    });
    if (!ascending) std::reverse(keyed.begin(), keyed.end());
    std::vector<CSortedItem*> out = std::move(front);
    out.reserve(items.size());
    for (const Keyed& k : keyed) out.push_back(k.item);
    out.insert(out.end(), back.begin(), back.end());
    return out;
}

}  // namespace

CSortedItemList::CSortedItemList(uint32_t mode, ModeStored on_mode_stored)
    : mode_(mode), on_mode_stored_(std::move(on_mode_stored)) {}

CSortedItemList::~CSortedItemList() {
    core::DeleteChain(head_);
}

CSortedItem* CSortedItemList::TakeByMode(CSortedItem*& chain, uint32_t mode_id) {
    ChainBuilder taken;
    for (CSortedItem* i = chain; i;) {
        CSortedItem* next = i->NextItem();
        if (i->GetModeId() == mode_id) {
            core::RemoveFromChain(chain, i);
            taken.Append(i);
        }
        i = next;
    }
    return taken.Head();
}

CSortedItem* CSortedItemList::SortByMode(CSortedItem* chain, uint32_t mode) {
    if (!chain || !chain->NextItem() || mode == 0 || mode > 11) return chain;
    ChainBuilder sorted;
    if (mode <= 3) {
        static constexpr uint32_t kOrders[3][3] = {{2, 1, 3}, {1, 2, 3}, {3, 2, 1}};
        for (uint32_t mode_id : kOrders[mode - 1]) sorted.Append(TakeByMode(chain, mode_id));
        sorted.Append(chain);  // entries of any other class keep their order at the end
        return sorted.Head();
    }
    static constexpr SortKey kKeys[4] = {SortKey::Operator, SortKey::Name, SortKey::Location,
                                         SortKey::Date};
    std::vector<CSortedItem*> items;
    for (CSortedItem* i = chain; i; i = i->NextItem()) items.push_back(i);
    for (CSortedItem* item :
         SelectionOrder(std::move(items), kKeys[(mode - 4) / 2], mode % 2 == 0)) {
        item->SetNext(nullptr);
        sorted.Append(item);
    }
    return sorted.Head();
}

CSortedItem* CSortedItemList::SetSortMode(uint32_t mode) {
    std::lock_guard lock(mutex_);
    if (mode != 0 && mode != mode_) {
        mode_ = mode;
        head_ = SortByMode(head_, mode_);
        tail_ = nullptr;
        sorted_ = true;
        if (on_mode_stored_) on_mode_stored_(mode_);
    }
    return head_;
}

uint32_t CSortedItemList::GetSortMode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

CSortedItem* CSortedItemList::GetHead() const {
    std::lock_guard lock(mutex_);
    return head_;
}

bool CSortedItemList::IsSorted() const {
    std::lock_guard lock(mutex_);
    return sorted_;
}

void CSortedItemList::Add(CSortedItem* item) {
    if (!item) return;
    std::lock_guard lock(mutex_);
    item->SetNext(nullptr);
    core::AddToChainAt(head_, tail_, item);
    sorted_ = false;
}

CSortedItem* CSortedItemList::FindByName(std::u16string_view name) const {
    std::lock_guard lock(mutex_);
    for (CSortedItem* i = head_; i; i = i->NextItem()) {
        if (core::CompareUnits(i->GetName(), name) == 0) return i;
    }
    return nullptr;
}

bool CSortedItemList::Remove(CSortedItem* item) {
    std::lock_guard lock(mutex_);
    if (item == tail_) tail_ = nullptr;
    return core::RemoveFromChain(head_, item);
}

uint32_t CSortedItemList::CountFlagA() const {
    std::lock_guard lock(mutex_);
    uint32_t n = 0;
    for (CSortedItem* i = head_; i; i = i->NextItem()) n += i->IsFlagA() ? 1 : 0;
    return n;
}

uint32_t CSortedItemList::CountFlagB() const {
    std::lock_guard lock(mutex_);
    uint32_t n = 0;
    for (CSortedItem* i = head_; i; i = i->NextItem()) n += i->IsFlagB() ? 1 : 0;
    return n;
}

CSortedItem* CSortedItemList::FirstMarked() const {
    std::lock_guard lock(mutex_);
    for (CSortedItem* i = head_; i; i = i->NextItem()) {
        if (i->IsMarked()) return i;
    }
    return nullptr;
}

CSortedItem* CSortedItemList::NthFlagA(uint32_t n) const {
    std::lock_guard lock(mutex_);
    for (CSortedItem* i = head_; i; i = i->NextItem()) {
        if (i->IsFlagA() && n-- == 0) return i;
    }
    return nullptr;
}

void CSortedItemList::SortChain() {
    std::lock_guard lock(mutex_);
    head_ = SortByMode(head_, mode_);
    tail_ = nullptr;
    sorted_ = true;
}

void CSortedItemList::Merge(CSortedItem* chain) {
    if (!chain) return;
    std::lock_guard lock(mutex_);
    core::AddToChainAt(head_, tail_, chain);
    sorted_ = false;
}

void CSortedItemList::MergeSorted(CSortedItem* chain) {
    std::lock_guard lock(mutex_);
    Merge(chain);
    SortChain();
}
