/*
 * Connects a pedal window's scene items to the device model in both directions. setup() binds the
 * items, gives them starting states and then connects them. Front-panel changes come to
 * changeHandler() and deep-edit changes to deepEditCtrlChangeHandler(), which either act on the
 * panel itself or emit newControlValue(). Values from the model arrive through
 * setCtrlValueByName(), setEffectType(), setControlValue() and their like, some of them under a
 * ModelPush so that the handlers can tell them from user input. The effect type, the common tab
 * and the expanded state together decide which deep-edit panel and markers are on show.
 */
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

// Kind numbers, read from an item's data(15), that deepEditCtrlChangeHandler() does not send on as
// control values.
constexpr int kindSetHeel = 6;
constexpr int kindSetToe = 7;

// type() names the exact class, so the button and the switch are listed beside the plain strip.
// controlValueFromItem() relies on this test before its static_cast.
bool isStripLike(int type)
{
    return type == HxStripItem::Type || type == HxStripBtnItem::Type ||
           type == HxStripSwitchItem::Type;
}

// Marks the device model's setting of a control for the change handlers.
class ModelPush
{
public:
    // A counter rather than a flag, so pushes may nest: with two alive the depth is 2, and the end
    // of the inner one leaves 1, which still counts as a push.
    explicit ModelPush(int& depth) : m_depth(depth) { ++m_depth; }
    ~ModelPush() { --m_depth; }
    // A copy would lower the depth a second time without having raised it.
    ModelPush(const ModelPush&) = delete;
    ModelPush& operator=(const ModelPush&) = delete;

private:
    int& m_depth;
};

} // namespace

HxMultiDev::HxMultiDev(const HxDevGUIInfo& descriptor, HxDevItem* window, HxEffectPanelMap panels,
                       QObject* parent)
    : HxIFrontPanel(parent), m_descriptor(descriptor), m_slots(descriptor), m_window(window),
      m_panels(std::move(panels)), m_items(descriptor), m_lamps(m_items, descriptor.lampCount),
      m_deepEdit(m_slots)
{
    // A null map is replaced by an empty one, since bindControls() and effectPanel() dereference
    // it without a check.
    if (!m_panels) {
        m_panels = std::make_shared<HxEffectPanelMap::element_type>();
    }
    if (m_window) {
        m_window->setData(4, m_descriptor.fidPid);
        m_window->setData(2, m_descriptor.deviceName);
        m_window->titleBar()->setTitle(m_descriptor.deviceName);
    }
    // A lamp click raises the focus block, and this timer takes it down again after 250 ms.
    m_focusBlockTimer.setSingleShot(true);
    m_focusBlockTimer.setInterval(250);
    connect(&m_focusBlockTimer, &QTimer::timeout, this, &HxMultiDev::clearFocusBlock);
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
    // The answer depends on the current type too, because its number of own controls goes into the
    // test.
    return m_slots.isSlotSkipped(panel, slot, m_deepEdit.ownControls(m_currentType));
}

// Binding comes before the states and connections, which reach the items through m_items. The
// front controls are connected last, so setting their starting states does not run
// changeHandler().
void HxMultiDev::setup()
{
    m_currentType = 0;
    m_displayedType = 0;
    m_knobAssigner.init();
    m_expAssignment.reset();
    // typeCount, one past the last effect type, is the key of the common panel: with 12 types, the
    // types are 0 to 11 and the common panel is 12.
    showEffectPanel(m_commonTab ? m_descriptor.typeCount : m_displayedType);
    bindControls();
    initialControlStates();
    connectControls();
}

// ---- binding -------------------------------------------------------------

void HxMultiDev::bindControls()
{
    // Without a window nothing is bound, and setCtrlValueByName() then finds no handler and
    // returns false.
    if (!m_window) {
        return;
    }
    for (QGraphicsItem* item : m_window->childItems()) {
        // The deep-edit panels' items hang under the window too; they carry
        // a panel number and are bound apart.
        if (!item->data(16).isValid()) {
            m_items.bind(item, m_expAssignment);
        }
    }
    m_display.setItem(m_items.display());
    registerHandlers();
    m_deepEdit.clear();
    m_markers.clear();
    for (auto& entry : *m_panels) {
        // Keys from 0 up to and including typeCount are taken, the last being the common panel.
        // Other keys and null panels are skipped.
        if (entry.first < 0 || entry.first > m_descriptor.typeCount || !entry.second) {
            continue;
        }
        for (HxStripItem* control : m_deepEdit.bind(*entry.second, m_markers)) {
            connect(control, &HxStripItem::valueChanged, this,
                    &HxMultiDev::deepEditCtrlChangeHandler);
        }
    }
    m_deepEdit.addCommonEntries();
    // Looked up after the loop, since the buttons come from the panels bound there. They report to
    // changeHandler(), which hands them to setHeelToe().
    for (HxStripItem* button : {m_deepEdit.heelButton(), m_deepEdit.toeButton()}) {
        if (button) {
            connect(button, &HxStripItem::valueChanged, this, &HxMultiDev::changeHandler);
        }
    }
}

// Knobs and lamps are set by name from the device model.
void HxMultiDev::registerHandlers()
{
    // The handler captures the index, not the item: knobHandler() looks the knob up again on each
    // call and returns if it has gone. Inserting a name twice keeps the later handler.
    for (int i = 0; i < m_descriptor.knobCount; ++i) {
        if (HxStripItem* k = knob(i)) {
            m_handlers.insert(k->data(2).toString(), [this, i](quint32 v) { knobHandler(i, v); });
        }
    }
    for (int i = 0; i < m_descriptor.lampCount; ++i) {
        if (HxLedItem* l = lamp(i)) {
            m_handlers.insert(l->data(2).toString(), [this, i](quint32 v) { lampHandler(i, v); });
        }
    }
}

void HxMultiDev::initialControlStates()
{
    if (HxEncoderItem* e = encoder()) {
        e->setIndex(0, true);
    }
    // The assign buttons must hold their state after release, because handleAssignmentButton()
    // arms on a non-zero value and resets on zero.
    for (HxStripItem* button : m_items.assignButtons()) {
        if (auto* b = dynamic_cast<HxStripBtnItem*>(button)) {
            b->setButtonFlag(HxStripBtnItem::latching, true);
        }
    }
    if (HxStripItem* overlay = typeOverlay()) {
        overlay->addInteractionFlags(HxStripItem::ignoreWheel | HxStripItem::ignoreDrag);
        overlay->setIndexSilently(m_slots.overlayFrame(m_displayedType));
    }
    // changeHandler() toggles the expansion on each change notice of this button, so a second
    // notice on release would undo the press.
    if (auto* b = dynamic_cast<HxStripBtnItem*>(valueButton())) {
        b->setButtonFlag(HxStripBtnItem::releaseNotifies, false);
    }
    if (auto* b = dynamic_cast<HxStripBtnItem*>(tabsSwitch())) {
        b->setIndexSilently(0);
        b->setButtonFlag(HxStripBtnItem::split, true);
    }
    if (m_window) {
        // selectAndFocus() makes the window the scene's active panel, and Qt activates items that
        // carry this flag.
        m_window->setFlag(QGraphicsItem::ItemIsPanel);
        m_window->update();
    }
}

void HxMultiDev::connectControls()
{
    // A control that was not found is null and is passed over.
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
    if (m_descriptor.tapEnabled) {
        toHandler(m_items.tapButton());
    }
    for (HxLedItem* l : m_items.lamps()) {
        connect(l, &HxLedItem::itemClicked, this, &HxMultiDev::changeHandler);
        l->setCursor(Qt::PointingHandCursor);
    }
    if (m_window) {
        HxDevItem* w = m_window;
        connect(w, &HxDevItem::requestMaximize, this, &HxMultiDev::requestMaximize);
        connect(w, &HxDevItem::itemHasMoved, this, &HxMultiDev::itemHasMoved);
        connect(w, &HxDevItem::midiDataListDrop, this, &HxMultiDev::midiDataListDropped);
        connect(w, &HxDevItem::keyPress, this, &HxMultiDev::on_keyPress);
        connect(w, &HxDevItem::statMessage, this, &HxMultiDev::on_devItemStatMessage);
        connect(w, &HxDevItem::activateMe, this, &HxMultiDev::activateMe);
        connect(w, &HxDevItem::closeMe, this, &HxMultiDev::closeMe);
    }
    // The assigner decides when an assign button goes out, and resetAssBtns() carries it out.
    connect(&m_knobAssigner, &HxKnobAssigner::clearAssignBtn, this, &HxMultiDev::resetAssBtns);
    connect(&m_expAssignment, &HxExpAssignmentMgr::assignmentCompleteWithUpdate, this,
            &HxMultiDev::expAssignmentComplete);
}

// ---- deep-edit lookups --------------------------------------------------

int HxMultiDev::commonSlotOf(int type, int param) const
{
    // A type's parameters run through its own controls first and then through the common ones:
    // with 5 own controls, parameter 7 is common slot 2. An own parameter gives a negative number,
    // and a type without a panel gives -1.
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
    return m_visiblePanel;
}

HxEffectPanel* HxMultiDev::effectPanel(int type) const
{
    auto it = m_panels->find(type);
    // A number without an entry, such as the -1 that stands for no visible panel, gives null and
    // adds nothing to the map.
    return it == m_panels->end() ? nullptr : it->second.get();
}

// ---- change handling -----------------------------------------------------

void HxMultiDev::changeHandler(double value, QString ctrlName, QGraphicsItem* item,
                               bool diffFromLast)
{
    // A value the model sets neither moves the activity nor blocks it.
    const bool user = !isApplyingModelValue();
    // A notice without a change of value sends nothing; if the user caused it, it only asks for
    // the window to be activated.
    if (!diffFromLast) {
        if (user) {
            emit activateMe(m_window);
        }
        return;
    }
    // data(9) holds the control's range as a point, minimum in x and maximum in y. Without an item
    // both are 0.
    const QPoint range = item ? item->data(9).toPoint() : QPoint();
    const quint32 min = quint32(range.x());
    const quint32 max = quint32(range.y());
    HxCtrlValue cv;
    // The value button works on the panel alone, so no value is sent. Its first press refreshes
    // the effect display even if the overlay already stands on the right frame; later presses
    // leave that to the frame comparison.
    if (ctrlName == QLatin1String("valbtn_0")) {
        selectAndFocus();
        toggelExpandedGUI();
        updateEffectDisplay(m_forceEffectDisplay);
        m_forceEffectDisplay = false;
        return;
    }
    if (ctrlName == QLatin1String("enc_0")) {
        // With a range of 0 to 24, a value of 0.25 gives step 6. The step is an encoder frame,
        // which encoderToType() turns into an effect type.
        const int step = int(value * max + min);
        m_currentType = m_displayedType = encoderToType(step);
        // A pending knob assignment was armed for the former type, so it is dropped along with it.
        m_knobAssigner.reset();
        updateEffectDisplay(false);
        cv.setFromName(ctrlName, value, min, max);
    } else if (ctrlName == QLatin1String("tabs_0")) {
        selectAndFocus();
        // With a range of 0 to 1, a value of 1.0 gives step 1 and opens the common tab, and 0.0
        // closes it. The model is not told.
        m_commonTab = int(value * max + min) == 1;
        updateEffectDisplay(false);
        return;
    } else if (ctrlName == QLatin1String("assbtn_0") || ctrlName == QLatin1String("assbtn_1")) {
        handleAssignmentButton(value, ctrlName.endsWith(QLatin1Char('1')) ? 1 : 0);
        return;
    } else if (ctrlName == QLatin1String("enc_0.btn")) {
        // Each change notice flips the stored state, and 1.0 or 0.0 is sent from that state, not
        // from the value received.
        m_encoderPushed = !m_encoderPushed;
        cv.setFromName(ctrlName, m_encoderPushed ? 1.0 : 0.0, min, max);
    } else if (item && (item == heelButton() || item == toeButton())) {
        // Recognised by item, not by name. The buttons switch the expression assignment mode here
        // and send no control value.
        setHeelToe(item == heelButton(), value);
        return;
    } else if (ctrlName.contains(QLatin1String("led_"))) {
        cv.setFromName(ctrlName, value, min, max);
        cv.isLed = true;
        // The model lighting a lamp must not hold the focus back, so the block is left to the
        // user's clicks.
        if (user) {
            startFocusBlock();
        }
    } else {
        cv.setFromName(ctrlName, value, min, max);
    }
    // Only pedals with assign buttons have assignable pots.
    if (m_descriptor.assignButtonCount > 0) {
        // The first assignable pot carries index 0 with isP1, the second index 1 with isP2. Their
        // value is sent under the pot's name like that of other knobs.
        if (ctrlName == QLatin1String("pot_4")) {
            cv.potIndex = 0;
            cv.isP1 = true;
        } else if (ctrlName == QLatin1String("pot_6")) {
            cv.potIndex = 1;
            cv.isP2 = true;
        }
    }
    // Changes made under a ModelPush get this far too; isApplyingModelValue() is still true while
    // directly connected receivers run.
    if (cv.isValid()) {
        emit newControlValue(cv);
    }
}

void HxMultiDev::setHeelToe(bool heel, double value)
{
    // The two modes exclude each other. The other button is put out silently, because its own
    // notice would come back here with 0 and call leaveMode() in the middle of the switch.
    HxStripItem* other = heel ? toeButton() : heelButton();
    if (other && other->value() != 0.0) {
        other->setIndexSilently(0);
        other->update();
    }
    if (value > 0) {
        m_expAssignment.enterMode(heel ? HxExpAssignmentMgr::heel : HxExpAssignmentMgr::toe);
    } else {
        m_expAssignment.leaveMode();
    }
}

void HxMultiDev::startFocusBlock()
{
    if (m_window) {
        m_window->setFocusBlock(true);
    }
    // Starting a running timer restarts it, so after clicks 100 ms apart the block ends 250 ms
    // after the last one.
    m_focusBlockTimer.start();
}

void HxMultiDev::deepEditCtrlChangeHandler(double, QString, QGraphicsItem* item, bool diffFromLast)
{
    // A press that moves nothing must not send the value again.
    if (!diffFromLast) {
        if (!isApplyingModelValue()) {
            emit activateMe(m_window);
        }
        return;
    }
    // Heel and toe buttons are left to changeHandler(). Other changed values are emitted during a
    // model push as well.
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
    // The item's data give its place: data(16) the panel, data(14) the slot and data(19) an offset
    // that is added for the common panel.
    const int panel = item->data(16).toInt();
    const int slot = item->data(14).toInt();
    const int offset = item->data(19).toInt();
    if (isCommonPanel(panel)) {
        // Exactly a button: a switch is a button subclass but carries a value.
        if (item->type() == HxStripBtnItem::Type) {
            return cv;
        }
        // Common controls follow a type's own ones, so one common slot stands for different
        // parameters as the type changes. The value therefore carries the current type, while a
        // control on a type's own panel carries its panel number.
        const int param = m_slots.commonParam(slot, m_deepEdit.ownControls(m_currentType)) + offset;
        cv.setFromParam(QStringLiteral("cmn"), param, strip->step(), 0, quint32(strip->stepCount()),
                        m_currentType);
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
        m_knobAssigner.reset();
    } else {
        m_knobAssigner.arm(knobIndex, m_currentType);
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
    // -1 clears both buttons, and an index the pedal has no button for is ignored. Clearing is
    // silent, or the notice would reach handleAssignmentButton() and reset the assigner again.
    if (knobIndex == -1) {
        clear(assignButton(0));
        clear(assignButton(1));
    } else if (knobIndex >= 0 && knobIndex < m_descriptor.assignButtonCount) {
        clear(assignButton(knobIndex));
    }
}

void HxMultiDev::selectAndFocus()
{
    if (!m_window || m_window->isSelected()) {
        return;
    }
    if (QGraphicsScene* scene = m_window->scene()) {
        // The scene is cleared first, since clearing it after setSelected() would drop this
        // window's selection too.
        scene->clearSelection();
        scene->clearFocus();
        m_window->setSelected(true);
        m_window->setFocus(Qt::OtherFocusReason);
        scene->setActivePanel(m_window);
    }
}

void HxMultiDev::on_keyPress(QKeyEvent* event)
{
    emit newKeyPress(event);
    if (event && event->matches(QKeySequence::Close)) {
        qCDebug(hxlib_dbg) << "CLOSE ME";
        emit closeMe(m_window);
    }
}

void HxMultiDev::on_devItemStatMessage(QString message)
{
    emit statMessage(message);
}

void HxMultiDev::clearFocusBlock()
{
    if (m_window) {
        m_window->setFocusBlock(false);
    }
}

// ---- assignment ----------------------------------------------------------

int HxMultiDev::takeKnobAssignment(int type, int param, int)
{
    // -1 means that nothing was assigned: no knob is armed, the parameter's marker does not allow
    // it, or the assigner refuses the choice.
    if (m_knobAssigner.state() != HxKnobAssigner::armed || !isAssignable(type, param)) {
        return -1;
    }
    // Read before the reset, so that the result does not depend on what the assigner keeps
    // afterwards.
    const int knob = m_knobAssigner.knob();
    if (!m_knobAssigner.choose(param)) {
        return -1;
    }
    m_knobAssigner.reset();
    return knob;
}

bool HxMultiDev::applyKnobToExpAssignment(int index, int value)
{
    // Limited before the narrowing: 300 becomes 127, while a bare uint8_t would make it 44.
    return m_expAssignment.applyKnob(index, uint8_t(std::clamp(value, 0, 127)));
}

void HxMultiDev::resetKnobAssigner(bool keep)
{
    if (!keep) {
        m_knobAssigner.reset();
    }
}

void HxMultiDev::finishAssignments()
{
    m_knobAssigner.reset();
    m_expAssignment.emitIfChanged();
}

void HxMultiDev::setExpAssignmentValue(int index, int value, bool toe)
{
    m_expAssignment.setValue(index, uint8_t(std::clamp(value, 0, 127)), toe);
}

void HxMultiDev::loadExpAssignment(const HxMidiData& preset)
{
    m_expAssignment.loadPreset(preset);
    m_expAssignment.applyToOverlays();
}

void HxMultiDev::setPresetDescription(const HxPresetDescription& description)
{
    m_presetDescription = description;
    m_expAssignment.setDescription(description);
}

// ---- updates from the device model ---------------------------------------

// The knob holds the pedal's value itself and shows it on the nearest frame.
void HxMultiDev::knobHandler(int index, quint32 value)
{
    HxStripItem* k = knob(index);
    if (!k) {
        return;
    }
    // Values past the end stop at the last step: with 128 steps, 200 is set as 127. The comparison
    // is unsigned, so a huge value is limited before it becomes an int.
    k->setStepSilently(int(std::min<quint32>(value, quint32(k->stepCount() - 1))));
    k->update();
}

void HxMultiDev::lampHandler(int index, quint32 value)
{
    m_lamps.showFrame(index, int(value));
}

bool HxMultiDev::setCtrlValueByName(const QString& name, quint32 value)
{
    auto it = m_handlers.constFind(name);
    if (it == m_handlers.constEnd()) {
        return false;
    }
    // Held until the handler returns, so that what the control notifies meanwhile counts as the
    // model's.
    const ModelPush push(m_modelPushes);
    it.value()(value);
    return true;
}

void HxMultiDev::setEffectType(int type, bool fromGui)
{
    if (type < 0 || type >= m_descriptor.typeCount) {
        qCWarning(hxlib_errors) << "eType out of range:" << type;
        return;
    }
    m_currentType = m_displayedType = type;
    qCDebug(hxlib_dbg) << "eType: " << type << " fromGui: " << (fromGui ? "Yes" : "No");
    if (HxEncoderItem* e = encoder()) {
        // Set silently, so the encoder does not report the model's type back as a turn by the
        // user.
        e->setIndexSilently(m_slots.encoderFrame(type));
        e->update();
    }
    m_knobAssigner.reset();
    // While the common tab is open the overlay stays on the common frame; the new type's panel
    // appears when the tab is left.
    if (m_commonTab) {
        setOverlayFrame(HxPanelSlots::commonOverlayFrame, m_slots.commonPanel());
    } else {
        setOverlayFrame(m_slots.overlayFrame(type), type);
    }
}

void HxMultiDev::setOverlayFrame(int frame, int panel)
{
    HxStripItem* overlay = typeOverlay();
    // An overlay already on this frame leaves the panel as it is. Without an overlay the panel is
    // shown on each call.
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
        m_commonTab ? HxPanelSlots::commonOverlayFrame : m_slots.overlayFrame(m_currentType);
    const int panel = m_commonTab ? m_slots.commonPanel() : m_currentType;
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
    HxEffectPanel* previous = effectPanel(m_visiblePanel);
    // When the old and the new panel are the same, it is not hidden in between.
    if (previous && previous != found) {
        previous->showChildren(false);
    }
    // An unknown number is recorded as -1, no panel. While the front panel is collapsed, a known
    // one is recorded but its children stay hidden until toggelExpandedGUI() opens it.
    m_visiblePanel = found ? type : -1;
    if (found) {
        found->showChildren(m_expanded);
    }
    showParamMarkers();
}

void HxMultiDev::toggelExpandedGUI()
{
    if (!m_window) {
        return;
    }
    // Strip 0 belongs to the collapsed state and strip 1 to the expanded one. Both are picked
    // before m_expanded flips, and the steps after the flip use the new state.
    HxStripItem* from = m_items.panelStrip(m_expanded ? 1 : 0);
    HxStripItem* to = m_items.panelStrip(m_expanded ? 0 : 1);
    QPointF at;
    QTransform transform;
    if (from) {
        // Taken before the strip leaves the group, because removeFromGroup() gives it another
        // parent and with it other coordinates.
        at = from->pos();
        transform = from->transform();
        from->hide();
        m_window->removeFromGroup(from);
        // removeFromGroup() hands the strip to the window's own parent; this puts it back under
        // the window, which keeps owning it.
        from->setParentItem(m_window);
    }
    m_expanded = !m_expanded;
    if (to) {
        m_window->addToGroup(to);
        // addToGroup() preserves an item's place in the scene, so position and transform are set
        // after it. The z value puts the strip behind siblings at the default of 0.
        to->setZValue(-10);
        to->setPos(at);
        to->setTransform(transform);
        to->show();
    }
    for (QGraphicsItem* item : m_window->hiddenItems()) {
        item->setVisible(m_expanded);
    }
    m_lamps.place(m_expanded);
    if (HxEffectPanel* panel = effectPanel(getVisiblePanelId())) {
        panel->showChildren(m_expanded);
    }
    // showParamMarkers() does nothing while collapsed, so collapsing has to hide the markers
    // itself.
    if (m_expanded) {
        showParamMarkers();
    } else {
        hideParamMarkers();
    }
    if (to) {
        // The clickable shape follows the new strip, whose rectangle is first mapped into the
        // window's coordinates.
        m_window->setShapeRect(to->mapRectToParent(to->boundingRect()));
    }
    emit panelExpansionChanged(m_window, m_expanded);
}

bool HxMultiDev::hasControl(Slot slot) const
{
    return m_deepEdit.control(slot) != nullptr;
}

void HxMultiDev::setControlValue(Slot slot, int value, int valueCount, bool p1, bool p2)
{
    // An unknown key is reported apart from a known key whose control is null or has no frames. In
    // both cases nothing changes.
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
        // The step count is set before the step that is counted in it. The push ends with this
        // block, ahead of the redraw and the markers.
        const ModelPush push(m_modelPushes);
        control->setStep(value, true);
    }
    control->update();
    updateParamMarkers(slot.first, slot.second, p1, p2);
}

void HxMultiDev::updateParamMarkers(int type, int slot, bool p1, bool p2)
{
    // A parameter assigned to neither pot leaves the markers where they are.
    if (!p1 && !p2) {
        return;
    }
    if (!m_deepEdit.hasPanel(type)) {
        return;
    }
    // Past its own controls a type continues on the common panel: with 5 own controls, slot 7
    // becomes slot 2 there.
    const int own = m_deepEdit.ownControls(type);
    if (slot >= own) {
        slot -= own;
        type = m_slots.commonPanel();
    }
    const bool visible = m_expanded && type == getVisiblePanelId();
    if (p1) {
        m_markers.move(0, type, slot, p1 && p2, p2, visible);
    }
    if (p2) {
        m_markers.move(1, type, slot, p1 && p2, p1, visible);
    }
}

void HxMultiDev::showParamMarkers()
{
    if (m_expanded) {
        m_markers.showOn(getVisiblePanelId());
    }
}

void HxMultiDev::hideParamMarkers()
{
    m_markers.hide();
}

void HxMultiDev::setPanelDisplay(Slot slot, const QString& text)
{
    // The temporary byte array lives until the call returns, so the pointer stays valid
    // throughout.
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
    // Lamps report to changeHandler() too; the push keeps the model's lighting from activating the
    // window or blocking the focus.
    const ModelPush push(m_modelPushes);
    m_lamps.set(led, colour, value);
}

void HxMultiDev::setLedsOff()
{
    const ModelPush push(m_modelPushes);
    m_lamps.allOff();
}

void HxMultiDev::updateHeelToeButtons(int previousMode, int newMode)
{
    constexpr int heelMode = 13, toeMode = 14;
    const ModelPush push(m_modelPushes);
    HxStripItem* heel = heelButton();
    HxStripItem* toe = toeButton();
    // The new mode is tested before the old one. From 13 to 14 only the toe button is set here,
    // and its change notice lets setHeelToe() put the heel button out. From 13 to an unrelated
    // mode the heel button is set to 0.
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
    if (m_window) {
        m_window->fadeIn();
    }
}

void HxMultiDev::setReadingShadeHidden(bool hidden, const QString& label)
{
    // Without a window or scene the request is not recorded, so repeating it later still takes
    // effect.
    if (hidden == m_shadeHidden || !m_window || !m_window->scene()) {
        return;
    }
    m_shadeHidden = hidden;
    if (hidden) {
        // The guard is null if the shade has already gone with its window, and deleting null does
        // nothing.
        delete m_shade.get();
        m_shade = HxShadeItem::Guard();
        return;
    }
    m_shade = HxShadeItem::Guard(HxShadeItem::cover(m_window, label));
}

void HxMultiDev::setGeometry(const QRectF&) {}

QSizeF HxMultiDev::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    const QSizeF size = m_window ? m_window->sceneBoundingRect().size() : QSizeF();
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return size;
    case Qt::MaximumSize:
        // The maximum leaves 1000 units of slack each way: a window of 300 by 500 may get 1300 by
        // 1500.
        return size + QSizeF(1000, 1000);
    default:
        return constraint;
    }
}
