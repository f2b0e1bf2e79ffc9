#include "RowsModel.h"

#include "Corvale.h"
#include "Presentation.h"
#include "TextStyles.h"

#include <QFont>

RowsModel::RowsModel(const Corvale& workspace, QObject* parent)
    : QAbstractTableModel(parent), workspace_(workspace), generation_(workspace.rowsGeneration()) {}

void RowsModel::refresh() {
    if (generation_ == workspace_.rowsGeneration()) {
        return;
    }
    beginResetModel();
    generation_ = workspace_.rowsGeneration();
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(workspace_.rows().size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AuditRow& row = workspace_.rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case item:
            return QString::fromStdString(Presentation::itemCell(row));
        case found:
            return QString::fromStdString(Presentation::foundCell(row));
        case copy:
            return QString::fromStdString(Presentation::copyCell(row));
        default:
            return {};
        }
    case Qt::FontRole:
        return index.column() == item ? TextStyle::monospaced(TextStyle::body())
                                      : TextStyle::body();
    case Qt::ToolTipRole: {
        // The photo behind the line, by its path below the audited folder.
        if (index.column() != item) {
            return {};
        }
        const auto& paths = workspace_.paths();
        const auto path = paths.find(row.id());
        return QString::fromStdString(path != paths.end() ? path->second : row.id());
    }
    case idRole:
        return QString::fromStdString(row.id());
    default:
        return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case item:
        return tr("Item");
    case found:
        return tr("Found");
    case copy:
        return tr("Copy");
    default:
        return {};
    }
}
