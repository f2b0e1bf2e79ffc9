#pragma once

// The rows of a list, wherever they sit: a list of rows, or the row of each item of an audit.
// Reports read them through this view, so an audit of millions of photos is written without a
// second copy of its rows.

#include "records/AuditRow.h"
#include "records/Item.h"

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace PhotoAudit {

// Valid while the list it was made from is neither changed nor gone, as a std::span is.
class Rows {
public:
    Rows() noexcept = default;
    Rows(const std::vector<AuditRow>& rows) noexcept : rows_(rows.data()), size_(rows.size()) {}
    Rows(const std::vector<Item>& items) noexcept : items_(items.data()), size_(items.size()) {}
    // For a list written out in a call, `writeManifest({row})`: the list lives until the call's
    // full expression ends, which is as long as a parameter's view is used (as for C++26's
    // std::span of an initializer list); a view kept beyond it would dangle.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
    Rows(std::initializer_list<AuditRow> rows) noexcept : rows_(rows.begin()), size_(rows.size()) {}
#pragma GCC diagnostic pop

    std::size_t size() const noexcept {
        return size_;
    }
    bool empty() const noexcept {
        return size_ == 0;
    }
    const AuditRow& operator[](std::size_t i) const noexcept {
        return rows_ != nullptr ? rows_[i] : items_[i].row;
    }
    const AuditRow& front() const noexcept {
        return (*this)[0];
    }
    const AuditRow& back() const noexcept {
        return (*this)[size_ - 1];
    }

    // A copy of the rows, for a list that must outlive the one they came from.
    std::vector<AuditRow> copied() const {
        return {begin(), end()};
    }

    // Holds where the rows are, not the view, so it outlives a view made for one expression.
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = AuditRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const AuditRow*;
        using reference = const AuditRow&;

        iterator() noexcept = default;
        iterator(const AuditRow* rows, const Item* items, std::size_t at) noexcept
            : rows_(rows), items_(items), at_(at) {}
        reference operator*() const noexcept {
            return rows_ != nullptr ? rows_[at_] : items_[at_].row;
        }
        pointer operator->() const noexcept { return &**this; }
        reference operator[](difference_type n) const noexcept { return *(*this + n); }
        iterator& operator++() noexcept { return ++at_, *this; }
        iterator operator++(int) noexcept { return {rows_, items_, at_++}; }
        iterator& operator--() noexcept { return --at_, *this; }
        iterator operator--(int) noexcept { return {rows_, items_, at_--}; }
        iterator& operator+=(difference_type n) noexcept {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        iterator& operator-=(difference_type n) noexcept { return *this += -n; }
        friend iterator operator+(iterator i, difference_type n) noexcept { return i += n; }
        friend iterator operator+(difference_type n, iterator i) noexcept { return i += n; }
        friend iterator operator-(iterator i, difference_type n) noexcept { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) noexcept {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const iterator& a, const iterator& b) noexcept = default;
        friend auto operator<=>(const iterator& a, const iterator& b) noexcept {
            return a.at_ <=> b.at_;
        }

    private:
        const AuditRow* rows_ = nullptr;
        const Item* items_ = nullptr;
        std::size_t at_ = 0;
    };

    iterator begin() const noexcept {
        return {rows_, items_, 0};
    }
    iterator end() const noexcept {
        return {rows_, items_, size_};
    }

private:
    const AuditRow* rows_ = nullptr;
    const Item* items_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace PhotoAudit
