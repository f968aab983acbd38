/*
 * Checks which model class the factory creates for an identity, what it does with identities it
 * does not know, and who owns the result. Factories sit in one registry under a key of family and
 * product, so a test that adds an entry has to take it out again. The last test builds complete
 * rigs to read the timing values that differ between the pedals.
 */
#include <gtest/gtest.h>

#include "devices/HxDeviceDrevon.h"
#include "devices/HxDeviceKelvane.h"
#include "devices/HxDeviceOstrel.h"
#include "tests/devices/ModelTestSupport.h"

#include <QPointer>

namespace {

// The least a model must be, to see what the base gives by default.
class MinimalModel : public HxDeviceBase
{
public:
    using HxDeviceBase::HxDeviceBase;
    void powerOnReset() override {}
    bool loadPreset(HxMidiData) override { return false; }
    HxMidiData editBuffer() override { return HxMidiData(); }
    double fixedRatio() const override { return 0.0; }
    QList<const ParamDesc*> effectParams(int) const override { return {}; }
    void setGlobalParam(int, int) override {}
    void setDisplayMode(int, int) override {}
    void midiIn(HxMidiData) override {}
    void initUi() override {}
    void presetGuiUpdated() override {}
};

} // namespace

TEST(HxDeviceFactory, CreatesTheModelOfEachPedal)
{
    for (int product : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(pedalName(product));
        const std::shared_ptr<HxDeviceBase> model =
            createDeviceModel(modelConnection(product, allFeatures));
        ASSERT_TRUE(model);
        // Comparing the cast with the product number tests both directions: the right class has to
        // match and the two others must not.
        EXPECT_EQ(product == drevon, dynamic_cast<HxDeviceDrevon*>(model.get()) != nullptr);
        EXPECT_EQ(product == kelvane, dynamic_cast<HxDeviceKelvane*>(model.get()) != nullptr);
        EXPECT_EQ(product == ostrel, dynamic_cast<HxDeviceOstrel*>(model.get()) != nullptr);
        EXPECT_DOUBLE_EQ(model->fixedRatio(), 0.5);
        EXPECT_EQ(model->heightForWidth(100), 277);
    }
}

TEST(HxDeviceFactory, NoModelForOtherFamiliesOrProducts)
{
    EXPECT_FALSE(createDeviceModel(modelConnection(4, allFeatures)));
    EXPECT_FALSE(createDeviceModel(modelConnection(0, allFeatures)));
    EXPECT_FALSE(createDeviceModel(HxDeviceConnection()));
    HxDeviceConnection otherFamily;
    // Differs from a valid Drevon reply only in the family byte, 13 instead of 12, so a known
    // product number alone is not enough.
    otherFamily.setIdentityFromReply(
        HxMidiData(hexBytes("F0 7E 00 06 02 00 01 55 13 00 01 00 30 31 38 34 F7")));
    EXPECT_FALSE(createDeviceModel(otherFamily));
}

TEST(HxDeviceFactory, RegisteringAgainKeepsTheLastFactory)
{
    const HxFidPid_t key = makeFidPid(0x12, 0x55);
    int first = 0;
    int second = 0;
    // Both factories count into local variables by reference; the counters tell which of them the
    // registry really called.
    registerDeviceFactory(key, [&first](const HxDeviceConnection& c) {
        ++first;
        return std::make_unique<MinimalModel>(c);
    });
    registerDeviceFactory(key, [&second](const HxDeviceConnection& c) {
        ++second;
        return std::make_unique<MinimalModel>(c);
    });
    EXPECT_TRUE(createDeviceModel(modelConnection(0x55, allFeatures)));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The registry outlives this test, and the entry refers to a counter on its stack, so it must
    // not stay behind.
    deviceFactoryRegistry().erase(key);
    EXPECT_FALSE(createDeviceModel(modelConnection(0x55, allFeatures)));
}

TEST(HxDeviceFactory, BaseDefaults)
{
    MinimalModel model(modelConnection(drevon, allFeatures));
    EXPECT_FALSE(model.hasFeature(1));
    EXPECT_EQ(model.presetNumber(), 0);
}

TEST(HxDeviceFactory, TheSharedPointerIsTheOnlyOwner)
{
    std::shared_ptr<HxDeviceBase> model = createDeviceModel(modelConnection(ostrel, allFeatures));
    ASSERT_TRUE(model);
    // A QObject parent would delete the model as well and so destroy it twice.
    EXPECT_EQ(model->parent(), nullptr);
    EXPECT_EQ(model.use_count(), 1);
    // An editor that goes away first cannot take the model with it.
    auto editor = std::make_unique<QObject>();
    // The editor is the context of this connection. Its end breaks the connection but must leave
    // the sender alive.
    QObject::connect(model.get(), &HxDeviceBase::midiOut, editor.get(), [] {});
    editor.reset();
    // Becomes null when the object is destroyed, which shows that the last shared pointer really
    // deleted the model.
    QPointer<HxDeviceBase> watch(model.get());
    EXPECT_TRUE(watch);
    model.reset();
    EXPECT_FALSE(watch);
}

TEST(HxDeviceFactory, InitUiSetsThePedalsHoldOffs)
{
    struct Case
    {
        int product;
        int encoderMs;
        int fetchMs;
    };
    // Drevon holds back both encoder changes and fetches, while the other two delay the fetch
    // alone and have no encoder hold-off.
    const Case cases[] = {{drevon, 400, 400}, {kelvane, 0, 200}, {ostrel, 0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(pedalName(c.product));
        // The rig has already called initUi in its constructor, and no preset is loaded, so these
        // are the plain starting values.
        ModelRig rig(c.product);
        EXPECT_EQ(rig.model->encoderHoldoffInterval(), c.encoderMs);
        EXPECT_EQ(rig.model->fetchHoldoffInterval(), c.fetchMs);
        EXPECT_EQ(rig.model->defaultDisplayMode(), 15);
        EXPECT_TRUE(rig.model->isDisplayTickActive());
    }
}
