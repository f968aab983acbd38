/*
 * Shows a list beside a stack of pages and pairs them by position, so rows and pages must be added
 * in the same order. The constructor adds the page, createIcons adds its row and connects the
 * selection signal, and only then is row 0 selected, so that first selection already passes
 * through changePage.
 */
#include "app/HxPreferenceDialog.h"

#include "app/MidiConfigPage.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

HxPreferenceDialog::HxPreferenceDialog(QWidget* owner, QWidget* parent)
    : QDialog(parent), m_contents(new QListWidget), m_pages(new QStackedWidget), m_owner(owner)
{
    m_contents->setViewMode(QListView::ListMode);
    m_contents->setMovement(QListView::Static);
    m_contents->setSpacing(6);
    m_contents->setMaximumWidth(
        QFontMetrics(m_contents->font()).horizontalAdvance(QStringLiteral("123456789ABCDEF")) + 16);

    QRect box(0, 0, 900, 768);
    if (parent) {
        box.moveCenter(parent->geometry().center());
    }
    setGeometry(box);

    m_pages->addWidget(new MidiConfigPage);
    auto* closeButton = new QPushButton(tr("Close"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    createIcons();
    m_contents->setCurrentRow(0);

    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(m_contents);
    pagesRow->addWidget(m_pages, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);
    // Installing the layout on the dialog makes it the parent of the list, the stack and the
    // button, which were created without one.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pagesRow);
    layout->addLayout(buttonRow);
    setWindowTitle(tr("Preferences"));
}

void HxPreferenceDialog::createIcons()
{
    auto* midi = new QListWidgetItem(m_contents);
    midi->setText(tr("MIDI"));
    midi->setTextAlignment(Qt::AlignLeft);
    midi->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    connect(m_contents, &QListWidget::currentItemChanged, this, &HxPreferenceDialog::changePage);
}

void HxPreferenceDialog::changePage(QListWidgetItem* current, QListWidgetItem* previous)
{
    // With no current item left, current is null and the page of the previous one stays.
    QListWidgetItem* item = current ? current : previous;
    if (item) {
        m_pages->setCurrentIndex(m_contents->row(item));
    }
}
