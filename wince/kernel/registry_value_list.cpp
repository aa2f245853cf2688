#include "registry_value_list.h"

#include <utility>

#include "registry_tree.h"

namespace wince::kernel::reg {

const Value& ValueList::at(size_t index)
{
    if (m_emptySlots)
        dropEmptySlots();
    return *m_slots[index].value;
}

const Value* ValueList::find(std::u16string_view name) const
{
    auto entry = m_slotByName.find(foldName(name));
    return entry == m_slotByName.end() ? nullptr : &*m_slots[entry->second].value;
}

Value* ValueList::find(std::u16string_view name)
{
    return const_cast<Value*>(std::as_const(*this).find(name));
}

void ValueList::set(Value value)
{
    auto [entry, added] = m_slotByName.try_emplace(foldName(value.name), m_slots.size());
    if (!added) {
        m_slots[entry->second].value = std::move(value);
        return;
    }
    m_slots.push_back({ std::move(value), entry });
    // Empty slots are dropped once they outnumber the values, so they never take more
    // room than the values do, and each drop is paid for by as many removals.
    if (m_emptySlots > size())
        dropEmptySlots();
}

std::optional<ValueList::Removed> ValueList::remove(std::u16string_view name)
{
    auto entry = m_slotByName.find(foldName(name));
    if (entry == m_slotByName.end())
        return std::nullopt;
    Slot& slot = m_slots[entry->second];
    Removed removed { entry->second, std::move(*slot.value) };
    slot.value.reset();
    m_slotByName.erase(entry);
    ++m_emptySlots;
    return removed;
}

void ValueList::restore(Removed removed)
{
    Slot& slot = m_slots[removed.slot];
    slot.entry = m_slotByName.try_emplace(foldName(removed.value.name), removed.slot).first;
    slot.value = std::move(removed.value);
    --m_emptySlots;
}

void ValueList::dropEmptySlots()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].value)
            continue;
        m_slots[i].entry->second = kept;
        if (i != kept)
            m_slots[kept] = std::move(m_slots[i]);
        ++kept;
    }
    m_slots.resize(kept);
    m_emptySlots = 0;
}

} // namespace wince::kernel::reg
