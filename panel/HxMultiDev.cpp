#include "panel/HxMultiDev.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxLedItem.h"
#include "panel/HxParamMarker.h"
#include "panel/HxShadeItem.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripItem.h"
#include "panel/HxStripSwitchItem.h"

#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QGraphicsBlurEffect>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPen>
#include <QtMath>

namespace {

constexpr int typeStrip = QGraphicsItem::UserType + 9;
constexpr int typeEncoder = QGraphicsItem::UserType + 10;
constexpr int typeDisplay = QGraphicsItem::UserType + 11;
constexpr int typeLamp = QGraphicsItem::UserType + 13;
constexpr int typeButton = QGraphicsItem::UserType + 14;
constexpr int typeSwitch = QGraphicsItem::UserType + 15;
constexpr int typeTap = QGraphicsItem::UserType + 16;
constexpr int typeMarker = QGraphicsItem::UserType + 17;
constexpr int typeExpOverlay = QGraphicsItem::UserType + 18;

constexpr int kindFirstMarker = 4;
constexpr int kindSetHeel = 6;
constexpr int kindSetToe = 7;

bool isStripLike(int type)
{
    return type == typeStrip || type == typeButton || type == typeSwitch;
}

// (prefix, index) of a control name such as "pot_3"; false when either is missing.
bool splitName(const QString& name, QString* prefix, int* index)
{
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 2 || parts.at(0).isEmpty()) {
        return false;
    }
    bool ok = false;
    *index = parts.at(1).toInt(&ok, 10);
    *prefix = parts.at(0);
    return ok;
}

template <typename T, size_t N>
bool storeBounded(std::array<T*, N>& table, int bound, T* item, const QString& prefix, int index)
{
    const int limit = std::min(bound, int(N));
    if (index < 0 || index >= limit) {
        qCWarning(hxlib_errors).noquote()
            << prefix + QStringLiteral(" id out of range: max=") << limit << " is " << index;
        return false;
    }
    table[size_t(index)] = item;
    return true;
}

} // namespace

HxMultiDev::HxMultiDev(const HxDevGUIInfo& descriptor, HxDevItem* window, HxEffectPanelMap panels,
                       QObject* parent)
    : HxIFrontPanel(parent), descriptor_(descriptor), window_(window), panels_(std::move(panels))
{
    if (!panels_) {
        panels_ = std::make_shared<HxEffectPanelMap::element_type>();
    }
    if (window_) {
        window_->setData(4, descriptor_.fidPid);
        window_->setData(2, descriptor_.deviceName);
        window_->titleBar()->setTitle(descriptor_.deviceName);
        connect(window_, &QObject::destroyed, this, &HxMultiDev::forgetItems);
    }
    focusBlockTimer_.setSingleShot(true);
    focusBlockTimer_.setInterval(250);
    connect(&focusBlockTimer_, &QTimer::timeout, this, &HxMultiDev::clearFocusBlock);
}

// The window and the items bound here go with the controller, so nothing
// it still holds can dangle while a device model talks to it.
HxMultiDev::~HxMultiDev()
{
    // The panels first: they look at their items, which the window owns. A
    // scene deleted before its devices has taken the window and the items.
    if (!window_ && panels_) {
        for (auto& panel : *panels_) {
            panel.second->setItemList({});
        }
    }
    panels_.reset();
    delete window_.data();
}

void HxMultiDev::forgetItems()
{
    knobs_.fill(nullptr);
    lamps_.fill(nullptr);
    panelStrips_.fill(nullptr);
    assignButtons_.fill(nullptr);
    display_ = nullptr;
    encoder_ = nullptr;
    valueButton_ = nullptr;
    tapButton_ = nullptr;
    tabs_ = nullptr;
    overlay_ = nullptr;
    heelButton_ = nullptr;
    toeButton_ = nullptr;
    handlers_.clear();
    for (PanelTable& table : tables_) {
        table = PanelTable();
    }
    controlMap_.clear();
    displayMap_.clear();
    markers_.fill(nullptr);
    shade_ = nullptr;
    // The deep-edit panels list items of the window too.
    if (panels_) {
        for (auto& panel : *panels_) {
            if (panel.second) {
                panel.second->setItemList({});
            }
        }
    }
}

int HxMultiDev::remapSlot(int, int slot) const
{
    return slot;
}

QString HxMultiDev::slotLabel(int, int, const char* text) const
{
    return QString::fromLatin1(text);
}

bool HxMultiDev::isSlotSkipped(int panel, int slot) const
{
    if (!isCommonPanel(panel)) {
        const PanelTable* table = panelTable(currentType_);
        slot -= table ? table->ownControls : 0;
        if (slot < 0) {
            return false;
        }
    }
    return skipThisSlot(slot);
}

void HxMultiDev::setup()
{
    currentType_ = 0;
    displayedType_ = 0;
    knobAssigner_.init();
    expAssignment_.reset();
    showEffectPanel(commonTab_ ? descriptor_.typeCount : displayedType_);
    bindControls();
    initialControlStates();
    connectControls();
}

// ---- binding -------------------------------------------------------------

void HxMultiDev::bindControls()
{
    if (!window_) {
        return;
    }
    for (QGraphicsItem* item : window_->childItems()) {
        bindFrontItem(item);
    }
    bindDeepEdit();
}

void HxMultiDev::bindFrontItem(QGraphicsItem* item)
{
    // The deep-edit panels' items hang under the window too; they carry a
    // panel number and are bound apart.
    if (item->data(16).isValid()) {
        return;
    }
    const int type = item->type();
    if (type == typeDisplay) {
        display_ = static_cast<HxDispItem*>(item);
        return;
    }
    if (type == typeEncoder) {
        encoder_ = static_cast<HxEncoderItem*>(item);
        return;
    }
    QString prefix;
    int index = 0;
    if (!splitName(item->data(2).toString(), &prefix, &index)) {
        return;
    }
    if (type == typeLamp && prefix == QLatin1String("led")) {
        auto* lamp = static_cast<HxLedItem*>(item);
        if (storeBounded(lamps_, descriptor_.lampCount, lamp, prefix, index)) {
            handlers_.insert(item->data(2).toString(),
                             [this, index](quint32 v) { lampHandler(index, v); });
        }
    } else if (type == typeTap && prefix == QLatin1String("tap")) {
        tapButton_ = static_cast<HxStripItem*>(item);
    } else if (type == typeButton) {
        auto* button = static_cast<HxStripItem*>(item);
        if (prefix == QLatin1String("assbtn")) {
            storeBounded(assignButtons_, descriptor_.assignButtonCount, button, prefix, index);
        } else if (prefix == QLatin1String("valbtn")) {
            valueButton_ = button;
        } else if (prefix == QLatin1String("tabs")) {
            tabs_ = button;
        }
    } else if (type == typeStrip) {
        auto* strip = static_cast<HxStripItem*>(item);
        if (prefix == QLatin1String("pot")) {
            if (storeBounded(knobs_, descriptor_.knobCount, strip, prefix, index)) {
                handlers_.insert(item->data(2).toString(),
                                 [this, index](quint32 v) { knobHandler(index, v); });
            }
        } else if (prefix == QLatin1String("panel")) {
            storeBounded(panelStrips_, descriptor_.panelCount, strip, prefix, index);
        } else if (prefix == QLatin1String("overlays")) {
            overlay_ = strip;
            overlay_->setAcceptedMouseButtons(Qt::NoButton);
        }
    } else if (type == typeExpOverlay && prefix == QLatin1String("exppot")) {
        expAssignment_.addOverlay(static_cast<HxExpCtrolOverlay*>(item), index);
        item->setVisible(false);
    }
}

void HxMultiDev::bindDeepEdit()
{
    for (PanelTable& table : tables_) {
        table = PanelTable();
    }
    controlMap_.clear();
    displayMap_.clear();
    for (auto& entry : *panels_) {
        if (entry.first < 0 || entry.first > descriptor_.typeCount || !entry.second) {
            continue;
        }
        for (QGraphicsItem* item : entry.second->children()) {
            bindDeepEditItem(*entry.second, item);
        }
    }
    addCommonEntries();
}

void HxMultiDev::bindDeepEditItem(HxEffectPanel& panel, QGraphicsItem* item)
{
    const int panelNo = panel.effectType();
    PanelTable& table = tables_[size_t(panelNo)];
    const int slot = item->data(14).toInt();
    const int kind = item->data(15).toInt();
    const int param = slot + item->data(19).toInt();
    const int type = item->type();
    if (type == typeDisplay) {
        auto* display = static_cast<HxDispItem*>(item);
        displayMap_.insert({panelNo, param}, display);
        table.displays.append({param, display});
        ++table.ownDisplays;
    } else if (isStripLike(type)) {
        auto* strip = static_cast<HxStripItem*>(item);
        if (kind == kindSetHeel || kind == kindSetToe) {
            (kind == kindSetHeel ? heelButton_ : toeButton_) = strip;
            connect(strip, &HxStripItem::valueChanged, this, &HxMultiDev::changeHandler);
            return;
        }
        controlMap_.insert({panelNo, param}, strip);
        table.controls.append({param, strip});
        ++table.ownControls;
        connect(strip, &HxStripItem::valueChanged, this, &HxMultiDev::deepEditCtrlChangeHandler);
    } else if (type == typeMarker) {
        auto* marker = static_cast<HxParamMarker*>(item);
        table.markers[kind == kindFirstMarker ? 0 : 1].append(marker);
        marker->setVisible(false);
    } else {
        qCDebug(hxlib_dbg) << "Cast failed: " << item->data(2).toString();
        qCWarning(hxlib_errors) << "Deep edit item:" << type - QGraphicsItem::UserType << "No Cast";
    }
}

void HxMultiDev::addCommonEntries()
{
    const int common = descriptor_.typeCount;
    const PanelTable& cmn = tables_[size_t(common)];
    for (int t = 0; t < common; ++t) {
        PanelTable& table = tables_[size_t(t)];
        for (int p = 0; p < cmn.displays.size(); ++p) {
            const int param =
                cmn.displays.at(p).first + table.ownDisplays + makeSkipAdjustForCommonSlotsIdx(p);
            table.displays.append({param, cmn.displays.at(p).second});
            displayMap_.insert({t, param}, cmn.displays.at(p).second);
        }
        for (int p = 0; p < cmn.controls.size(); ++p) {
            const int param =
                cmn.controls.at(p).first + table.ownControls + makeSkipAdjustForCommonSlotsIdx(p);
            table.controls.append({param, cmn.controls.at(p).second});
            controlMap_.insert({t, param}, cmn.controls.at(p).second);
        }
    }
}

void HxMultiDev::initialControlStates()
{
    if (encoder_) {
        encoder_->setIndex(0, true);
    }
    for (HxStripItem* button : assignButtons_) {
        if (auto* b = dynamic_cast<HxStripBtnItem*>(button)) {
            b->setButtonFlag(HxStripBtnItem::latching, true);
        }
    }
    if (overlay_) {
        overlay_->addInteractionFlags(HxStripItem::ignoreWheel | HxStripItem::ignoreDrag);
        overlay_->setIndexSilently((displayedType_ + descriptor_.overlayOffset) %
                                   descriptor_.typeCount);
    }
    if (auto* b = dynamic_cast<HxStripBtnItem*>(valueButton_)) {
        b->setButtonFlag(HxStripBtnItem::releaseNotifies, false);
    }
    if (auto* b = dynamic_cast<HxStripBtnItem*>(tabs_)) {
        b->setIndexSilently(0);
        b->setButtonFlag(HxStripBtnItem::split, true);
    }
    if (window_) {
        window_->setFlag(QGraphicsItem::ItemIsPanel);
        window_->update();
    }
}

void HxMultiDev::connectControls()
{
    auto toHandler = [this](HxStripItem* item) {
        if (item) {
            connect(item, &HxStripItem::valueChanged, this, &HxMultiDev::changeHandler);
        }
    };
    toHandler(valueButton_);
    for (HxStripItem* k : knobs_) {
        toHandler(k);
    }
    toHandler(encoder_);
    if (encoder_) {
        connect(encoder_, &HxEncoderItem::buttonStateChanged, this, &HxMultiDev::changeHandler);
    }
    toHandler(tabs_);
    for (HxStripItem* b : assignButtons_) {
        toHandler(b);
    }
    if (descriptor_.tapEnabled) {
        toHandler(tapButton_);
    }
    for (HxLedItem* lamp : lamps_) {
        if (lamp) {
            connect(lamp, &HxLedItem::itemClicked, this, &HxMultiDev::changeHandler);
            lamp->setCursor(Qt::PointingHandCursor);
        }
    }
    if (window_) {
        HxDevItem* w = window_;
        connect(w, &HxDevItem::requestMaximize, this, &HxMultiDev::requestMaximize);
        connect(w, &HxDevItem::itemHasMoved, this, &HxMultiDev::itemHasMoved);
        connect(w, &HxDevItem::midiDataListDrop, this, &HxMultiDev::midiDataListDropped);
        connect(w, &HxDevItem::keyPress, this, &HxMultiDev::on_keyPress);
        connect(w, &HxDevItem::statMessage, this, &HxMultiDev::on_devItemStatMessage);
        connect(w, &HxDevItem::activateMe, this, &HxMultiDev::activateMe);
        connect(w, &HxDevItem::closeMe, this, &HxMultiDev::closeMe);
    }
    connect(&knobAssigner_, &HxKnobAssigner::clearAssignBtn, this, &HxMultiDev::resetAssBtns);
    connect(&expAssignment_, &HxExpAssignmentMgr::assignmentCompleteWithUpdate, this,
            &HxMultiDev::expAssignmentComplete);
}

// ---- slot arithmetic -----------------------------------------------------

bool HxMultiDev::skipThisSlot(int slot) const
{
    return slot >= 0 && slot < 8 && descriptor_.skipMask.test(size_t(slot));
}

int HxMultiDev::makeSkipAdjustForCommonSlotsIdx(int slot) const
{
    int n = 0;
    for (int s = 0; s < slot; ++s) {
        n += skipThisSlot(s) ? 1 : 0;
    }
    return n;
}

int HxMultiDev::cmnSlotToParamNumber(int panelSlot) const
{
    return panelSlot + makeSkipAdjustForCommonSlotsIdx(panelSlot);
}

int HxMultiDev::commonSlotOf(int type, int param) const
{
    const PanelTable* table = panelTable(type);
    return table ? param - table->ownControls : -1;
}

int HxMultiDev::makeSkipAdjustAnySlot(int panel, int slot) const
{
    return makeSkipAdjustForCommonSlotsIdx(commonSlotOf(panel, slot));
}

int HxMultiDev::encoderToType(int encoderIndex) const
{
    const int offset = descriptor_.encoderOffset;
    return encoderIndex < offset ? descriptor_.typeCount - offset + encoderIndex
                                 : encoderIndex - offset;
}

int HxMultiDev::overlayToType(int overlayIndex) const
{
    const int offset = descriptor_.overlayOffset;
    return overlayIndex < offset ? descriptor_.typeCount - offset + overlayIndex
                                 : overlayIndex - offset;
}

int HxMultiDev::fc(int type, int slot) const
{
    const PanelTable* table = panelTable(deviceTypeToGuiType(type));
    if (!table || slot < 0 || slot >= table->controls.size()) {
        return 1;
    }
    return table->controls.at(slot).second->frameCount();
}

const HxMultiDev::PanelTable* HxMultiDev::panelTable(int type) const
{
    if (type < 0 || type > descriptor_.typeCount || type >= int(tables_.size())) {
        return nullptr;
    }
    return &tables_[size_t(type)];
}

// A parameter is assignable when the marker standing under it says so: the
// markers carry the flag, the controls do not.
bool HxMultiDev::isAssignable(int type, int param) const
{
    const PanelTable* table = panelTable(type);
    if (!table) {
        return false;
    }
    if (param >= table->ownControls) {
        param -= table->ownControls;
        type = descriptor_.typeCount;
    }
    const HxParamMarker* marker = markerFor(0, type, param);
    return marker && marker->data(18).toBool();
}

HxParamMarker* HxMultiDev::markerFor(int pot, int panel, int slot) const
{
    const PanelTable* table = panelTable(panel);
    if (!table || pot < 0 || pot > 1) {
        return nullptr;
    }
    for (HxParamMarker* marker : table->markers[size_t(pot)]) {
        if (marker->data(14).toInt() == slot) {
            return marker;
        }
    }
    return nullptr;
}

int HxMultiDev::getVisiblePanelId() const
{
    return visiblePanel_;
}

// ---- bound items ---------------------------------------------------------

HxStripItem* HxMultiDev::knob(int index) const
{
    return index >= 0 && index < int(knobs_.size()) ? knobs_[size_t(index)] : nullptr;
}

HxLedItem* HxMultiDev::lamp(int index) const
{
    return index >= 0 && index < int(lamps_.size()) ? lamps_[size_t(index)] : nullptr;
}

HxStripItem* HxMultiDev::assignButton(int index) const
{
    return index >= 0 && index < int(assignButtons_.size()) ? assignButtons_[size_t(index)]
                                                            : nullptr;
}

HxParamMarker* HxMultiDev::shownMarker(int pot) const
{
    return pot >= 0 && pot < 2 ? markers_[size_t(pot)] : nullptr;
}

HxEffectPanel* HxMultiDev::effectPanel(int type) const
{
    auto it = panels_->find(type);
    return it == panels_->end() ? nullptr : it->second.get();
}

// ---- change handling -----------------------------------------------------

namespace {

// Marks the device model's setting of a control for the change handlers.
class ModelPush
{
public:
    explicit ModelPush(int& depth) : depth_(depth) { ++depth_; }
    ~ModelPush() { --depth_; }
    ModelPush(const ModelPush&) = delete;
    ModelPush& operator=(const ModelPush&) = delete;

private:
    int& depth_;
};

} // namespace

void HxMultiDev::changeHandler(double value, QString ctrlName, QGraphicsItem* item,
                               bool diffFromLast)
{
    // A value the model sets neither moves the activity nor blocks it.
    const bool user = !isApplyingModelValue();
    if (!diffFromLast) {
        if (user) {
            emit activateMe(window_);
        }
        return;
    }
    const QPoint range = item ? item->data(9).toPoint() : QPoint();
    const quint32 min = quint32(range.x());
    const quint32 max = quint32(range.y());
    HxCtrlValue cv;
    if (ctrlName == QLatin1String("valbtn_0")) {
        selectAndFocus();
        toggelExpandedGUI();
        updateEffectDisplay(forceEffectDisplay_);
        forceEffectDisplay_ = false;
        return;
    }
    if (ctrlName == QLatin1String("enc_0")) {
        const int step = int(value * max + min);
        currentType_ = displayedType_ = encoderToType(step);
        knobAssigner_.reset();
        updateEffectDisplay(false);
        cv.setFromName(ctrlName, value, min, max);
    } else if (ctrlName == QLatin1String("tabs_0")) {
        selectAndFocus();
        commonTab_ = int(value * max + min) == 1;
        updateEffectDisplay(false);
        return;
    } else if (ctrlName == QLatin1String("assbtn_0") || ctrlName == QLatin1String("assbtn_1")) {
        handleAssignmentButton(value, ctrlName.endsWith(QLatin1Char('1')) ? 1 : 0);
        return;
    } else if (ctrlName == QLatin1String("enc_0.btn")) {
        encoderPushed_ = !encoderPushed_;
        cv.setFromName(ctrlName, encoderPushed_ ? 1.0 : 0.0, min, max);
    } else if (item && (item == heelButton_ || item == toeButton_)) {
        setHeelToe(item == heelButton_, value);
        return;
    } else if (ctrlName.contains(QLatin1String("led_"))) {
        cv.setFromName(ctrlName, value, min, max);
        cv.isLed = true;
        if (user) {
            startFocusBlock();
        }
    } else {
        cv.setFromName(ctrlName, value, min, max);
    }
    // Only pedals with assign buttons have assignable pots.
    if (descriptor_.assignButtonCount > 0) {
        if (ctrlName == QLatin1String("pot_4")) {
            cv.potIndex = 0;
            cv.isP1 = true;
        } else if (ctrlName == QLatin1String("pot_6")) {
            cv.potIndex = 1;
            cv.isP2 = true;
        }
    }
    if (cv.isValid()) {
        emit newControlValue(cv);
    }
}

void HxMultiDev::setHeelToe(bool heel, double value)
{
    HxStripItem* other = heel ? toeButton_ : heelButton_;
    if (other && other->value() != 0.0) {
        other->setIndexSilently(0);
        other->update();
    }
    if (value > 0) {
        expAssignment_.enterMode(heel ? HxExpAssignmentMgr::heel : HxExpAssignmentMgr::toe);
    } else {
        expAssignment_.leaveMode();
    }
}

void HxMultiDev::startFocusBlock()
{
    if (window_) {
        window_->setFocusBlock(true);
    }
    focusBlockTimer_.start();
}

void HxMultiDev::deepEditCtrlChangeHandler(double, QString, QGraphicsItem* item, bool diffFromLast)
{
    // A press that moves nothing must not send the value again.
    if (!diffFromLast) {
        if (!isApplyingModelValue()) {
            emit activateMe(window_);
        }
        return;
    }
    HxCtrlValue cv = controlValueFromItem(item);
    if (cv.isValid() && cv.kind != kindSetHeel && cv.kind != kindSetToe) {
        emit newControlValue(cv);
    }
}

HxCtrlValue HxMultiDev::controlValueFromItem(QGraphicsItem* item) const
{
    HxCtrlValue cv;
    if (!item || !isStripLike(item->type())) {
        return cv;
    }
    const auto* strip = static_cast<const HxStripItem*>(item);
    const int panel = item->data(16).toInt();
    const int slot = item->data(14).toInt();
    const int offset = item->data(19).toInt();
    if (isCommonPanel(panel)) {
        // Exactly a button: a switch is a button subclass but carries a value.
        if (item->type() == typeButton) {
            return cv;
        }
        const PanelTable* table = panelTable(currentType_);
        const int own = table ? table->ownControls : 0;
        const int param = slot + makeSkipAdjustForCommonSlotsIdx(slot) + own + offset;
        cv.setFromParam(QStringLiteral("cmn"), param, strip->step(), 0, quint32(strip->stepCount()),
                        currentType_);
    } else {
        cv.setFromParam(QStringLiteral("alt"), slot, strip->step(), 0, quint32(strip->stepCount()),
                        panel);
    }
    cv.kind = item->data(15).toInt();
    return cv;
}

void HxMultiDev::handleAssignmentButton(double value, int knobIndex)
{
    selectAndFocus();
    if (value == 0.0) {
        knobAssigner_.reset();
    } else {
        knobAssigner_.arm(knobIndex, currentType_);
    }
}

void HxMultiDev::resetAssBtns(int knobIndex)
{
    auto clear = [](HxStripItem* button) {
        if (button) {
            button->setIndexSilently(0);
            button->update();
        }
    };
    if (knobIndex == -1) {
        clear(assignButtons_[0]);
        clear(assignButtons_[1]);
    } else if (knobIndex >= 0 && knobIndex < descriptor_.assignButtonCount &&
               knobIndex < int(assignButtons_.size())) {
        clear(assignButtons_[size_t(knobIndex)]);
    }
}

void HxMultiDev::selectAndFocus()
{
    if (!window_ || window_->isSelected()) {
        return;
    }
    if (QGraphicsScene* scene = window_->scene()) {
        scene->clearSelection();
        scene->clearFocus();
        window_->setSelected(true);
        window_->setFocus(Qt::OtherFocusReason);
        scene->setActivePanel(window_);
    }
}

void HxMultiDev::on_keyPress(QKeyEvent* event)
{
    emit newKeyPress(event);
    if (event && event->matches(QKeySequence::Close)) {
        qCDebug(hxlib_dbg) << "CLOSE ME";
        emit closeMe(window_);
    }
}

void HxMultiDev::on_devItemStatMessage(QString message)
{
    emit statMessage(message);
}

void HxMultiDev::clearFocusBlock()
{
    if (window_) {
        window_->setFocusBlock(false);
    }
}

// ---- assignment ----------------------------------------------------------

int HxMultiDev::takeKnobAssignment(int type, int param, int)
{
    if (knobAssigner_.state() != HxKnobAssigner::armed || !isAssignable(type, param)) {
        return -1;
    }
    const int knob = knobAssigner_.knob();
    if (!knobAssigner_.choose(param)) {
        return -1;
    }
    knobAssigner_.reset();
    return knob;
}

bool HxMultiDev::applyKnobToExpAssignment(int index, int value)
{
    return expAssignment_.applyKnob(index, uint8_t(std::clamp(value, 0, 127)));
}

void HxMultiDev::resetKnobAssigner(bool keep)
{
    if (!keep) {
        knobAssigner_.reset();
    }
}

void HxMultiDev::finishAssignments()
{
    knobAssigner_.reset();
    expAssignment_.emitIfChanged();
}

void HxMultiDev::setExpAssignmentValue(int index, int value, bool toe)
{
    expAssignment_.setValue(index, uint8_t(std::clamp(value, 0, 127)), toe);
}

void HxMultiDev::loadExpAssignment(const HxMidiData& preset)
{
    expAssignment_.loadPreset(preset);
    expAssignment_.applyToOverlays();
}

void HxMultiDev::setPresetDescription(const HxPresetDescription& description)
{
    presetDescription_ = description;
    expAssignment_.setDescription(description);
}

// ---- updates from the device model ---------------------------------------

// The knob holds the pedal's value itself and shows it on the nearest frame.
void HxMultiDev::knobHandler(int index, quint32 value)
{
    HxStripItem* k = knobs_[size_t(index)];
    k->setStepSilently(int(std::min<quint32>(value, quint32(k->stepCount() - 1))));
    k->update();
}

void HxMultiDev::lampHandler(int index, quint32 value)
{
    HxLedItem* l = lamps_[size_t(index)];
    l->setColourGroup(0);
    if (l->index() != int(value)) {
        l->setIndexSilently(int(value));
    }
    l->update();
}

bool HxMultiDev::setCtrlValueByName(const QString& name, quint32 value)
{
    auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) {
        return false;
    }
    const ModelPush push(modelPushes_);
    it.value()(value);
    return true;
}

void HxMultiDev::setEffectType(int type, bool fromGui)
{
    if (type < 0 || type >= descriptor_.typeCount) {
        qCWarning(hxlib_errors) << "eType out of range:" << type;
        return;
    }
    currentType_ = displayedType_ = type;
    qCDebug(hxlib_dbg) << "eType: " << type << " fromGui: " << (fromGui ? "Yes" : "No");
    if (encoder_) {
        encoder_->setIndexSilently((type + descriptor_.encoderOffset) % descriptor_.typeCount);
        encoder_->update();
    }
    knobAssigner_.reset();
    if (commonTab_) {
        setOverlayFrame(12, descriptor_.typeCount);
    } else {
        setOverlayFrame((descriptor_.overlayOffset + type) % descriptor_.typeCount, type);
    }
}

void HxMultiDev::setOverlayFrame(int frame, int panel)
{
    if (overlay_ && overlay_->index() == frame) {
        return;
    }
    if (overlay_) {
        overlay_->setIndexSilently(frame);
        overlay_->update();
    }
    showEffectPanel(panel);
}

void HxMultiDev::updateEffectDisplay(bool force)
{
    const int frame =
        commonTab_ ? 12 : (descriptor_.overlayOffset + currentType_) % descriptor_.typeCount;
    const int panel = commonTab_ ? descriptor_.typeCount : currentType_;
    if (force || !overlay_ || overlay_->index() != frame) {
        if (overlay_) {
            overlay_->setIndexSilently(frame);
            overlay_->update();
        }
        showEffectPanel(panel);
    }
}

void HxMultiDev::showEffectPanel(int type)
{
    HxEffectPanel* found = effectPanel(type);
    HxEffectPanel* previous = effectPanel(visiblePanel_);
    if (previous && previous != found) {
        previous->showChildren(false);
    }
    visiblePanel_ = found ? type : -1;
    if (found) {
        found->showChildren(expanded_);
    }
    showParamMarkers();
}

void HxMultiDev::toggelExpandedGUI()
{
    if (!window_) {
        return;
    }
    HxStripItem* from = panelStrips_[expanded_ ? 1 : 0];
    HxStripItem* to = panelStrips_[expanded_ ? 0 : 1];
    QPointF at;
    QTransform transform;
    if (from) {
        at = from->pos();
        transform = from->transform();
        from->hide();
        window_->removeFromGroup(from);
        from->setParentItem(window_);
    }
    expanded_ = !expanded_;
    if (to) {
        window_->addToGroup(to);
        to->setZValue(-10);
        to->setPos(at);
        to->setTransform(transform);
        to->show();
    }
    for (QGraphicsItem* item : window_->hiddenItems()) {
        item->setVisible(expanded_);
    }
    // Each layout has its own lamp places: the extended one stands the lamps
    // in the deep-edit bay's bezels.
    for (HxLedItem* l : lamps_) {
        if (l) {
            l->setZValue(100);
            const QVariant place = l->data(expanded_ ? 7 : 8);
            if (place.isValid()) {
                l->setPos(place.toPointF());
            }
        }
    }
    if (HxEffectPanel* panel = effectPanel(getVisiblePanelId())) {
        panel->showChildren(expanded_);
    }
    if (expanded_) {
        showParamMarkers();
    } else {
        hideParamMarkers();
    }
    if (to) {
        window_->setShapeRect(to->mapRectToParent(to->boundingRect()));
    }
    emit panelExpansionChanged(window_, expanded_);
}

bool HxMultiDev::hasControl(Slot slot) const
{
    return controlMap_.value(slot) != nullptr;
}

void HxMultiDev::setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2)
{
    auto it = controlMap_.constFind(slot);
    if (it == controlMap_.constEnd()) {
        qCWarning(hxlib_errors) << "Can't locate control with key:" << slot
                                << " for effect:" << slot.first;
        return;
    }
    HxStripItem* control = it.value();
    if (!control || control->frameCount() == 0) {
        qCWarning(hxlib_errors) << "Invalid Control found for key:" << slot;
        return;
    }
    // A control with as many frames as values shows each on its own frame.
    control->setStepCount(valueCount == control->frameCount() ? 0 : valueCount);
    {
        const ModelPush push(modelPushes_);
        control->setStep(value, true);
    }
    control->update();
    updateParamMarkers(slot.first, slot.second, p1, p2);
}

void HxMultiDev::updateParamMarkers(int type, int slot, bool p1, bool p2)
{
    if (!p1 && !p2) {
        return;
    }
    const PanelTable* table = panelTable(type);
    if (!table) {
        return;
    }
    if (slot >= table->ownControls) {
        slot -= table->ownControls;
        type = descriptor_.typeCount;
    }
    if (p1) {
        updatePotMarker(0, type, slot, p1 && p2, p2);
    }
    if (p2) {
        updatePotMarker(1, type, slot, p1 && p2, p1);
    }
}

void HxMultiDev::updatePotMarker(int pot, int type, int slot, bool shared, bool otherSet)
{
    const MarkerRequest request{type, slot, shared};
    if (request == lastRequests_[size_t(pot)]) {
        return;
    }
    lastRequests_[size_t(pot)] = request;
    markerPanels_[size_t(pot)] = type;
    HxParamMarker* old = markers_[size_t(pot)];
    const bool wasShared = old && old->isShared();
    if (old) {
        old->animateVisible(false);
    }
    // Markers are found by the slot they mark; a slot with none shows none.
    HxParamMarker* marker = markerFor(pot, type, slot);
    markers_[size_t(pot)] = marker;
    if (marker) {
        marker->setShared(shared, pot == 1);
    }
    const size_t other = size_t(1 - pot);
    if (wasShared && !otherSet && markers_[other]) {
        markers_[other]->setShared(false, false);
        markers_[other]->animateVisible(true);
        lastRequests_[other].both = false;
    }
    if (marker && expanded_ && type == getVisiblePanelId()) {
        marker->animateVisible(true);
    }
}

void HxMultiDev::showParamMarkers()
{
    const int visible = getVisiblePanelId();
    for (size_t pot = 0; pot < 2; ++pot) {
        if (markers_[pot] && expanded_ && markerPanels_[pot] == visible) {
            markers_[pot]->animateVisible(true);
        }
    }
}

void HxMultiDev::hideParamMarkers()
{
    for (HxParamMarker* marker : markers_) {
        if (marker) {
            marker->setVisible(false);
        }
    }
}

void HxMultiDev::setPanelDisplay(Slot slot, const QString& text)
{
    setPanelDisplay(slot, text.toLatin1().constData());
}

void HxMultiDev::setPanelDisplay(Slot slot, const char* text)
{
    HxDispItem* display = displayMap_.value(slot);
    if (!display) {
        qCWarning(hxlib_errors) << "SetPanel display index-out-of-range";
        return;
    }
    display->setText(slotLabel(slot.first, slot.second, text));
}

// Lamp indexes come from the pedal; one that is negative or beyond the
// pedal's lamps names nothing.
void HxMultiDev::setLed(int led, int colour, double value)
{
    HxLedItem* l = led >= 0 && led < descriptor_.lampCount ? lamp(led) : nullptr;
    if (!l) {
        return;
    }
    const int mapped = colour == 8 ? 0 : colour == 7 ? 2 : colour == 12 ? 1 : colour;
    if (l->colourGroup() == mapped && qFuzzyCompare(1.0 + l->value(), 1.0 + value)) {
        return;
    }
    if (mapped >= 0 && mapped < l->groupCount()) {
        l->setColourGroup(mapped);
    }
    const ModelPush push(modelPushes_);
    l->setValue(value, true);
    l->update();
}

void HxMultiDev::setLedsOff()
{
    const ModelPush push(modelPushes_);
    for (HxLedItem* l : lamps_) {
        if (l) {
            l->setIndex(0, true);
            l->update();
        }
    }
}

int HxMultiDev::pulseLed(int led, int colour, uint32_t ms)
{
    HxLedItem* l = led >= 0 && led < descriptor_.lampCount ? lamp(led) : nullptr;
    if (!l) {
        return led;
    }
    if (colour >= 0 && colour < l->groupCount()) {
        l->setColourGroup(colour);
    }
    l->pulse(ms);
    return 0;
}

void HxMultiDev::updateHeelToeButtons(int previousMode, int newMode)
{
    constexpr int heelMode = 13, toeMode = 14;
    const ModelPush push(modelPushes_);
    if (newMode == heelMode && heelButton_) {
        heelButton_->setIndex(1, true);
    } else if (newMode == toeMode && toeButton_) {
        toeButton_->setIndex(1, true);
    } else if (previousMode == heelMode && heelButton_) {
        heelButton_->setIndex(0, true);
    } else if (previousMode == toeMode && toeButton_) {
        toeButton_->setIndex(0, true);
    }
}

// ---- character display ---------------------------------------------------

void HxMultiDev::setDisp(const QString& text)
{
    if (display_) {
        display_->setText(text);
    }
}

void HxMultiDev::setDisp(const char* text)
{
    if (display_) {
        display_->setText(text);
    }
}

void HxMultiDev::setDisp(int value)
{
    if (display_) {
        display_->setNumber(value);
    }
}

void HxMultiDev::setDisp(float value, int precision)
{
    if (display_) {
        display_->setNumber(value, precision);
    }
}

void HxMultiDev::setDisp(std::initializer_list<uint32_t> glyphs)
{
    if (display_) {
        display_->setRaw(HxGlyphCodes(glyphs));
    }
}

void HxMultiDev::setDispWithIdx(uint32_t cell, uint32_t glyph)
{
    if (display_) {
        display_->setCell(int(glyph), int(cell));
    }
}

void HxMultiDev::setDispProgress(HxProgressDisplayType type, uint32_t cell, double value)
{
    if (display_) {
        display_->setProgress(type, int(cell), value);
    }
}

void HxMultiDev::clearDisp()
{
    if (display_) {
        display_->clear();
    }
}

void HxMultiDev::saveDisplay()
{
    if (display_) {
        display_->pushHistory(true);
    }
}

void HxMultiDev::restoreDisplay()
{
    if (display_) {
        display_->popHistory();
        display_->resetHistory();
    }
}

// ---- window --------------------------------------------------------------

void HxMultiDev::fadeIn()
{
    if (window_) {
        window_->fadeIn();
    }
}

void HxMultiDev::setReadingShadeHidden(bool hidden, const QString& label)
{
    if (hidden == shadeHidden_ || !window_ || !window_->scene()) {
        return;
    }
    shadeHidden_ = hidden;
    if (hidden) {
        delete shade_;
        shade_ = nullptr;
        return;
    }
    QRectF rect = window_->shape().boundingRect();
    rect.setTop(rect.top() + 100);
    shade_ = new HxShadeItem(rect, window_);
    shade_->setBrush(QColor(QStringLiteral("#CC050505")));
    shade_->setPen(Qt::NoPen);
    shade_->setZValue(window_->zValue() + 1000);
    for (int i = 0; i < 2; ++i) {
        auto* text = new QGraphicsSimpleTextItem(label, shade_);
        QFont font(QStringLiteral("Monospace"));
        font.setPointSize(80);
        text->setFont(font);
        text->setPen(QPen(QColor(QStringLiteral("#88FFFFFF")), 1));
        text->setBrush(QColor(QStringLiteral("#FFFFFF")));
        const QRectF box = text->boundingRect();
        text->setPos(rect.center() - QPointF(box.width() / 2, box.height() / 2));
        if (i == 0) {
            auto* blur = new QGraphicsBlurEffect();
            blur->setBlurRadius(8);
            text->setGraphicsEffect(blur);
        }
    }
}

void HxMultiDev::setGeometry(const QRectF&) {}

QSizeF HxMultiDev::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    const QSizeF size = window_ ? window_->sceneBoundingRect().size() : QSizeF();
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return size;
    case Qt::MaximumSize:
        return size + QSizeF(1000, 1000);
    default:
        return constraint;
    }
}
