#include "panel/HxMultiDev.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxLedItem.h"
#include "panel/HxParamMarker.h"
#include "panel/HxShadeItem.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripItem.h"
#include "panel/HxStripSwitchItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QKeySequence>
#include <QtMath>

namespace {

constexpr int kindSetHeel = 6;
constexpr int kindSetToe = 7;

bool isStripLike(int type)
{
    return type == HxStripItem::Type || type == HxStripBtnItem::Type ||
           type == HxStripSwitchItem::Type;
}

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

HxMultiDev::HxMultiDev(const HxDevGUIInfo& descriptor, HxDevItem* window, HxEffectPanelMap panels,
                       QObject* parent)
    : HxIFrontPanel(parent), descriptor_(descriptor), m_slots(descriptor), window_(window),
      panels_(std::move(panels)), m_items(descriptor), m_lamps(m_items, descriptor.lampCount),
      m_deepEdit(m_slots)
{
    if (!panels_) {
        panels_ = std::make_shared<HxEffectPanelMap::element_type>();
    }
    if (window_) {
        window_->setData(4, descriptor_.fidPid);
        window_->setData(2, descriptor_.deviceName);
        window_->titleBar()->setTitle(descriptor_.deviceName);
    }
    focusBlockTimer_.setSingleShot(true);
    focusBlockTimer_.setInterval(250);
    connect(&focusBlockTimer_, &QTimer::timeout, this, &HxMultiDev::clearFocusBlock);
}

// The scene owns the window and its items, and the scene manager takes a
// closed window out of it; what is held here is guarded, so either may go first.
HxMultiDev::~HxMultiDev() = default;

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
    return m_slots.isSlotSkipped(panel, slot, m_deepEdit.ownControls(currentType_));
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
        // The deep-edit panels' items hang under the window too; they carry
        // a panel number and are bound apart.
        if (!item->data(16).isValid()) {
            m_items.bind(item, expAssignment_);
        }
    }
    m_display.setItem(m_items.display());
    registerHandlers();
    m_deepEdit.clear();
    m_markers.clear();
    for (auto& entry : *panels_) {
        if (entry.first < 0 || entry.first > descriptor_.typeCount || !entry.second) {
            continue;
        }
        for (HxStripItem* control : m_deepEdit.bind(*entry.second, m_markers)) {
            connect(control, &HxStripItem::valueChanged, this,
                    &HxMultiDev::deepEditCtrlChangeHandler);
        }
    }
    m_deepEdit.addCommonEntries();
    for (HxStripItem* button : {m_deepEdit.heelButton(), m_deepEdit.toeButton()}) {
        if (button) {
            connect(button, &HxStripItem::valueChanged, this, &HxMultiDev::changeHandler);
        }
    }
}

// Knobs and lamps are set by name from the device model.
void HxMultiDev::registerHandlers()
{
    for (int i = 0; i < descriptor_.knobCount; ++i) {
        if (HxStripItem* k = knob(i)) {
            handlers_.insert(k->data(2).toString(), [this, i](quint32 v) { knobHandler(i, v); });
        }
    }
    for (int i = 0; i < descriptor_.lampCount; ++i) {
        if (HxLedItem* l = lamp(i)) {
            handlers_.insert(l->data(2).toString(), [this, i](quint32 v) { lampHandler(i, v); });
        }
    }
}

void HxMultiDev::initialControlStates()
{
    if (HxEncoderItem* e = encoder()) {
        e->setIndex(0, true);
    }
    for (HxStripItem* button : m_items.assignButtons()) {
        if (auto* b = dynamic_cast<HxStripBtnItem*>(button)) {
            b->setButtonFlag(HxStripBtnItem::latching, true);
        }
    }
    if (HxStripItem* overlay = typeOverlay()) {
        overlay->addInteractionFlags(HxStripItem::ignoreWheel | HxStripItem::ignoreDrag);
        overlay->setIndexSilently(m_slots.overlayFrame(displayedType_));
    }
    if (auto* b = dynamic_cast<HxStripBtnItem*>(valueButton())) {
        b->setButtonFlag(HxStripBtnItem::releaseNotifies, false);
    }
    if (auto* b = dynamic_cast<HxStripBtnItem*>(tabsSwitch())) {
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
    toHandler(valueButton());
    for (HxStripItem* k : m_items.knobs()) {
        toHandler(k);
    }
    if (HxEncoderItem* e = encoder()) {
        toHandler(e);
        connect(e, &HxEncoderItem::buttonStateChanged, this, &HxMultiDev::changeHandler);
    }
    toHandler(tabsSwitch());
    for (HxStripItem* b : m_items.assignButtons()) {
        toHandler(b);
    }
    if (descriptor_.tapEnabled) {
        toHandler(m_items.tapButton());
    }
    for (HxLedItem* l : m_items.lamps()) {
        connect(l, &HxLedItem::itemClicked, this, &HxMultiDev::changeHandler);
        l->setCursor(Qt::PointingHandCursor);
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

// ---- deep-edit lookups --------------------------------------------------

int HxMultiDev::commonSlotOf(int type, int param) const
{
    return m_deepEdit.hasPanel(type) ? param - m_deepEdit.ownControls(type) : -1;
}

int HxMultiDev::fc(int type, int slot) const
{
    return m_deepEdit.frameCount(deviceTypeToGuiType(type), slot);
}

// A parameter is assignable when the marker standing under it says so: the
// markers carry the flag, the controls do not.
bool HxMultiDev::isAssignable(int type, int param) const
{
    if (!m_deepEdit.hasPanel(type)) {
        return false;
    }
    const int own = m_deepEdit.ownControls(type);
    if (param >= own) {
        return m_markers.isAssignable(m_slots.commonPanel(), param - own);
    }
    return m_markers.isAssignable(type, param);
}

int HxMultiDev::getVisiblePanelId() const
{
    return visiblePanel_;
}

HxEffectPanel* HxMultiDev::effectPanel(int type) const
{
    auto it = panels_->find(type);
    return it == panels_->end() ? nullptr : it->second.get();
}

// ---- change handling -----------------------------------------------------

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
    } else if (item && (item == heelButton() || item == toeButton())) {
        setHeelToe(item == heelButton(), value);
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
    HxStripItem* other = heel ? toeButton() : heelButton();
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
        if (item->type() == HxStripBtnItem::Type) {
            return cv;
        }
        const int param = m_slots.commonParam(slot, m_deepEdit.ownControls(currentType_)) + offset;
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
        clear(assignButton(0));
        clear(assignButton(1));
    } else if (knobIndex >= 0 && knobIndex < descriptor_.assignButtonCount) {
        clear(assignButton(knobIndex));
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
    HxStripItem* k = knob(index);
    if (!k) {
        return;
    }
    k->setStepSilently(int(std::min<quint32>(value, quint32(k->stepCount() - 1))));
    k->update();
}

void HxMultiDev::lampHandler(int index, quint32 value)
{
    m_lamps.showFrame(index, int(value));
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
    if (HxEncoderItem* e = encoder()) {
        e->setIndexSilently(m_slots.encoderFrame(type));
        e->update();
    }
    knobAssigner_.reset();
    if (commonTab_) {
        setOverlayFrame(HxPanelSlots::commonOverlayFrame, m_slots.commonPanel());
    } else {
        setOverlayFrame(m_slots.overlayFrame(type), type);
    }
}

void HxMultiDev::setOverlayFrame(int frame, int panel)
{
    HxStripItem* overlay = typeOverlay();
    if (overlay && overlay->index() == frame) {
        return;
    }
    if (overlay) {
        overlay->setIndexSilently(frame);
        overlay->update();
    }
    showEffectPanel(panel);
}

void HxMultiDev::updateEffectDisplay(bool force)
{
    const int frame =
        commonTab_ ? HxPanelSlots::commonOverlayFrame : m_slots.overlayFrame(currentType_);
    const int panel = commonTab_ ? m_slots.commonPanel() : currentType_;
    HxStripItem* overlay = typeOverlay();
    if (force || !overlay || overlay->index() != frame) {
        if (overlay) {
            overlay->setIndexSilently(frame);
            overlay->update();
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
    HxStripItem* from = m_items.panelStrip(expanded_ ? 1 : 0);
    HxStripItem* to = m_items.panelStrip(expanded_ ? 0 : 1);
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
    m_lamps.place(expanded_);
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
    return m_deepEdit.control(slot) != nullptr;
}

void HxMultiDev::setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2)
{
    if (!m_deepEdit.knows(slot)) {
        qCWarning(hxlib_errors) << "Can't locate control with key:" << slot
                                << " for effect:" << slot.first;
        return;
    }
    HxStripItem* control = m_deepEdit.control(slot);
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
    if (!m_deepEdit.hasPanel(type)) {
        return;
    }
    const int own = m_deepEdit.ownControls(type);
    if (slot >= own) {
        slot -= own;
        type = m_slots.commonPanel();
    }
    const bool visible = expanded_ && type == getVisiblePanelId();
    if (p1) {
        m_markers.move(0, type, slot, p1 && p2, p2, visible);
    }
    if (p2) {
        m_markers.move(1, type, slot, p1 && p2, p1, visible);
    }
}

void HxMultiDev::showParamMarkers()
{
    if (expanded_) {
        m_markers.showOn(getVisiblePanelId());
    }
}

void HxMultiDev::hideParamMarkers()
{
    m_markers.hide();
}

void HxMultiDev::setPanelDisplay(Slot slot, const QString& text)
{
    setPanelDisplay(slot, text.toLatin1().constData());
}

void HxMultiDev::setPanelDisplay(Slot slot, const char* text)
{
    HxDispItem* display = m_deepEdit.display(slot);
    if (!display) {
        qCWarning(hxlib_errors) << "SetPanel display index-out-of-range";
        return;
    }
    display->setText(slotLabel(slot.first, slot.second, text));
}

void HxMultiDev::setLed(int led, int colour, double value)
{
    const ModelPush push(modelPushes_);
    m_lamps.set(led, colour, value);
}

void HxMultiDev::setLedsOff()
{
    const ModelPush push(modelPushes_);
    m_lamps.allOff();
}

void HxMultiDev::updateHeelToeButtons(int previousMode, int newMode)
{
    constexpr int heelMode = 13, toeMode = 14;
    const ModelPush push(modelPushes_);
    HxStripItem* heel = heelButton();
    HxStripItem* toe = toeButton();
    if (newMode == heelMode && heel) {
        heel->setIndex(1, true);
    } else if (newMode == toeMode && toe) {
        toe->setIndex(1, true);
    } else if (previousMode == heelMode && heel) {
        heel->setIndex(0, true);
    } else if (previousMode == toeMode && toe) {
        toe->setIndex(0, true);
    }
}

void HxMultiDev::setDisp(const QString& text)
{
    m_display.show(text);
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
        delete m_shade.get();
        m_shade = HxShadeItem::Guard();
        return;
    }
    m_shade = HxShadeItem::Guard(HxShadeItem::cover(window_, label));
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
