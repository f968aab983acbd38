#pragma once

#include <QString>
#include <QStyledItemDelegate>

/// Edits a preset name in place, in a framed line edit with a larger font. An
/// emptied editor keeps the name it started with.
class HxTableViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    // setEditorData is const in the base, yet the text it filled is needed later.
    mutable QString m_text;
};
