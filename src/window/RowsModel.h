#pragma once

// The results table's view of the workspace's items: Item, Found, Copy, in list order, every one
// or those of the field the workspace filters by. It keeps no copy of an item, only which ones it
// shows, and is reset whenever the items or the filter change.

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <vector>

class Corvale;
namespace PhotoAudit {
struct Item;
}
enum class Field; // records/Field.h, which moc cannot read

class RowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { item, found, copy, columnCount_ };
    // The full item ID of a line, for the selection binding.
    static constexpr int idRole = Qt::UserRole + 1;

    explicit RowsModel(const Corvale& workspace, QObject* parent = nullptr);

    // Resets the table when the workspace holds a new list of rows or filters anew.
    void refresh();
    // The line that shows `rows()[index]`, or -1 when the filter hides it.
    int lineOf(std::size_t index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const PhotoAudit::Item& itemAt(int line) const;

    const Corvale& workspace_;
    std::uint64_t generation_ = 0;
    std::optional<Field> filter_;
    std::vector<std::size_t> shown_; // indexes into the workspace's rows, in list order
};
