// The values of one registry key: in the order they were first stored, and found by
// name (case-insensitive) in logarithmic time, however many a key holds.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wince/types.h>

namespace wince::kernel::reg {

struct Value {
    std::u16string name; // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data; // raw, exactly as stored
};

class ValueList {
    // A removed value leaves its slot empty until the list is next read by index, so that
    // removing costs no shift of the values after it.
    struct Slot {
        std::optional<Value> value;
        std::map<std::u16string, size_t>::iterator entry; // in m_slotByName while it holds a value
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = const Value&;

        const_iterator() = default;
        const Value& operator*() const { return *m_at->value; }
        const Value* operator->() const { return &*m_at->value; }
        const_iterator& operator++()
        {
            ++m_at;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class ValueList;
        using SlotAt = std::vector<Slot>::const_iterator;
        const_iterator(SlotAt at, SlotAt end)
            : m_at(at)
            , m_end(end)
        {
            skipEmpty();
        }
        void skipEmpty()
        {
            while (m_at != m_end && !m_at->value)
                ++m_at;
        }
        SlotAt m_at;
        SlotAt m_end;
    };

    // A value taken out by remove(), with the place it had.
    struct Removed {
        size_t slot = 0;
        Value value;
    };

    ValueList() = default;
    ValueList(const ValueList&) = delete;
    ValueList& operator=(const ValueList&) = delete;

    size_t size() const { return m_slotByName.size(); }
    bool empty() const { return m_slotByName.empty(); }
    const_iterator begin() const { return const_iterator(m_slots.begin(), m_slots.end()); }
    const_iterator end() const { return const_iterator(m_slots.end(), m_slots.end()); }

    // The index-th value in order (index < size()).
    const Value& at(size_t index);

    // The value of that name, or null. Its type and data may be changed in place, and its
    // name respelled in another case, never renamed.
    Value* find(std::u16string_view name);
    const Value* find(std::u16string_view name) const;

    // Replaces the value of the same name in its place, spelled as now given; a new name
    // goes after the others.
    void set(Value value);

    // Takes out the value of that name, if there is one. Until the list changes again,
    // restore() puts it back in its place.
    std::optional<Removed> remove(std::u16string_view name);
    void restore(Removed removed);

private:
    void dropEmptySlots();

    std::vector<Slot> m_slots; // in storing order
    std::map<std::u16string, size_t> m_slotByName; // folded name to slot
    size_t m_emptySlots = 0;
};

} // namespace wince::kernel::reg
