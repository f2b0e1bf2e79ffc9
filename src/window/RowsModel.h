#pragma once

// The results table's view of the workspace rows: Item, Found, Copy, in list order. It keeps
// no copy; it reads the workspace's rows and is reset whenever they are replaced.

#include <QAbstractTableModel>
#include <cstdint>

class Corvale;

class RowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { item, found, copy, columnCount_ };
    // The full item ID of a line, for the selection binding.
    static constexpr int idRole = Qt::UserRole + 1;

    explicit RowsModel(const Corvale& workspace, QObject* parent = nullptr);

    // Resets the table when the workspace holds a new list of rows.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Corvale& workspace_;
    std::uint64_t generation_ = 0;
};
