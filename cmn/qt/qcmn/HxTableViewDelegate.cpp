/*
 * Edits a cell's text in a line editor with a larger font than the cell's. The view calls
 * createEditor(), then setEditorData() to fill it and setModelData() to write it back. The last
 * two share m_text, which holds one text at a time and so fits one open editor per delegate.
 */
#include "cmn/qt/qcmn/HxTableViewDelegate.h"

#include <QFont>
#include <QLineEdit>

namespace {

constexpr double editorFontGrowth = 1.3;

} // namespace

QWidget* HxTableViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    return editor;
}

void HxTableViewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        return;
    }
    m_text = index.data(Qt::EditRole).toString();
    const QVariant fontData = index.data(Qt::FontRole);
    QFont font = fontData.canConvert<QFont>() ? fontData.value<QFont>() : QFont();
    // The point size is -1 for a font sized in pixels, which is left as it is. The result is cut
    // to a whole number: 10 becomes 13, and 9 becomes 11.
    if (font.pointSize() > 0) {
        font.setPointSize(static_cast<int>(font.pointSize() * editorFontGrowth));
    }
    line->setFont(font);
    line->setText(m_text);
    line->raise();
}

void HxTableViewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        return;
    }
    // An emptied editor writes back the text it was filled with, so a cell cannot be blanked by
    // clearing it.
    const QString text = line->text().isEmpty() ? m_text : line->text();
    model->setData(index, text, Qt::EditRole);
}

void HxTableViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
