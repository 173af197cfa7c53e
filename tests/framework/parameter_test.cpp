/*
 * Checks the Boolean and enumeration parameters and the ParameterList that fills them from the
 * attributes of an XML element. A list holds pointers, so parsing through it changes the
 * parameters themselves, and they must outlive it. The storage tests write parameters to a file
 * and read them back, also by hand to pin the order of the fields. ParameterOwner stands in there
 * for an object that owns parameters and lists them as well.
 */
#include "framework/parameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/numeric_parameter.h"
#include "framework/parameter_list.h"
#include "framework/support/attributes.h"
#include "framework/support/range_refusal.h"
#include "host/errors.h"
#include "stream_file.h"

namespace {

// The description of the error that the text raises, or "accepted".
std::string Refusal(Parameter& parameter, const std::string& text) {
    // The parameter is passed by reference, so an accepted text stays set in the caller's object.
    return RangeRefusal([&] { parameter.SetValue(text); }, text);
}

EnumerationParameter Speeds() {
    EnumerationParameter speed;
    // The default is named before any option exists, so Set can't check it against the options.
    speed.Set("speed", "Speed", "How fast", "slow");
    speed.AddOption("fast", "Fast", "At full speed");
    speed.AddOption("slow", "Slow", "Gently");
    return speed;
}

TEST(BooleanParameter, TakesOnlyTheWholeTextsZeroAndOne) {
    BooleanParameter flag("verbose", "Verbose", "Say more", true);
    // The "0" before the empty text makes the value differ from the default, so the true that
    // follows can only come from the default.
    const struct {
        const char* text;
        bool value;
    } accepted[] = {{"0", false}, {"", true}, {"0", false}, {"1", true}};
    for (const auto& c : accepted) {
        flag.SetValue(c.text);
        EXPECT_EQ(flag.GetValue(), c.value) << c.text;
    }
    // False differs from the default of true, so the last check notices a refused text that sets
    // either true or the default.
    flag.SetValue("0");
    for (const char* text : {"true", " 1", "01", "2"})
        EXPECT_EQ(Refusal(flag, text),
                  std::string("You entered ") + text + ", please enter either true(1) or false(0).\n");
    EXPECT_FALSE(flag.GetValue());
}

TEST(BooleanParameter, DeclaresItsDefaultAsOneOrZero) {
    BooleanParameter flag;
    flag.Set("verbose", "Verbose", "Say more", false);
    const Attributes expected = {{"name", "verbose"},
                                 {"caption", "Verbose"},
                                 {"description", "Say more"},
                                 {"type", "bool"},
                                 {"defaultValue", "0"}};
    EXPECT_EQ(flag.ToXml().GetTag(), "parameter");
    EXPECT_EQ(AttributesOf(flag.ToXml()), expected);
    EXPECT_TRUE(flag.ToXml().Children().empty());

    // Declaring sets the default and leaves the value for the coming run.
    flag.SetValue("1");
    flag.Set("verbose", "Verbose", "Say more", true);
    EXPECT_EQ(flag.GetDefaultValue(), "1");
    EXPECT_TRUE(flag.GetValue());
}

TEST(EnumerationParameter, TakesAnOptionNameExactlyOrTheDefault) {
    EnumerationParameter speed = Speeds();
    EXPECT_EQ(Refusal(speed, "fast"), "accepted");
    EXPECT_EQ(speed.GetValue(), "fast");
    // Neither case nor a trailing blank is forgiven, and the refused texts leave "fast" in place.
    for (const char* text : {"Fast", "fast ", "medium"})
        EXPECT_EQ(Refusal(speed, text),
                  std::string("You entered '") + text + "', please enter a value from the list instead.\n");
    EXPECT_EQ(speed.GetValue(), "fast");

    // The default need not name an option.
    speed.SetDefaultValue("none");
    speed.SetValue("");
    EXPECT_EQ(speed.GetValue(), "none");

    EnumerationParameter empty("mode", "Mode", "", "auto");
    // Without options no text can match, not even the default's own. Only the empty text gets
    // "auto" in.
    EXPECT_NE(Refusal(empty, "auto"), "accepted");
    EXPECT_EQ(Refusal(empty, ""), "accepted");
    EXPECT_EQ(empty.GetValue(), "auto");
}

TEST(EnumerationParameter, ListsEveryOptionAddedInOrder) {
    EnumerationParameter speed = Speeds();
    // A name added twice is listed twice; options are neither merged nor replaced.
    speed.AddOption("fast", "Fast", "At full speed");
    const XmlObject element = speed.ToXml();
    const Attributes expected = {{"name", "speed"},
                                 {"caption", "Speed"},
                                 {"description", "How fast"},
                                 {"type", "enum"},
                                 {"defaultValue", "slow"}};
    EXPECT_EQ(AttributesOf(element), expected);

    std::vector<Attributes> items;
    for (const XmlObject& child : element.Children()) {
        EXPECT_EQ(child.GetTag(), "textItem");
        items.push_back(AttributesOf(child));
    }
    const Attributes fast = {{"name", "fast"}, {"caption", "Fast"}, {"description", "At full speed"}};
    const Attributes slow = {{"name", "slow"}, {"caption", "Slow"}, {"description", "Gently"}};
    EXPECT_EQ(items, (std::vector<Attributes>{fast, slow, fast}));
}

TEST(EnumerationParameter, CopiesCarryOptionsValueAndDefault) {
    EnumerationParameter source = Speeds();
    source.SetValue("fast");
    // Value and default differ, so a copy that mixed them up would fail here.
    const auto same = [](EnumerationParameter& copy) {
        EXPECT_EQ(copy.GetValue(), "fast");
        EXPECT_EQ(copy.GetDefaultValue(), "slow");
        EXPECT_EQ(copy.ToXml().Children().size(), 2u);
    };
    EnumerationParameter constructed(source);
    same(constructed);
    std::unique_ptr<Persistent> created(source.CreateCopy());
    same(dynamic_cast<EnumerationParameter&>(*created));
    EnumerationParameter assigned;
    assigned.CopyFromPointer(&source);
    same(assigned);

    // A null source, another class or the object itself change nothing.
    const BooleanParameter other("speed", "", "", true);
    for (const Persistent* unfit : {static_cast<const Persistent*>(nullptr), static_cast<const Persistent*>(&other),
                                    static_cast<const Persistent*>(&assigned)}) {
        // For the object itself this matters most: clearing the options before copying them would
        // lose them.
        assigned.CopyFromPointer(unfit);
        same(assigned);
    }
}

TEST(ParameterList, SetsEachParameterFromItsAttributeUntilOneIsRefused) {
    BooleanParameter a("a", "", "", false);
    EnumerationParameter b = Speeds();
    NumericParameter<int> c;
    c.Set("c", "", "", 5, 1, 10);
    // The 3 differs from the default of 5, so a parameter set to its default can be told from one
    // left alone.
    c.SetValue("3");
    ParameterList list;
    list.Insert(&a);
    list.Insert(&b);
    list.Insert(&c);

    // An attribute that names no parameter, such as other, is ignored.
    list.Parse(XmlObject(R"(<runTest a="1" speed="fast" other="x"/>)"));
    EXPECT_TRUE(a.GetValue());
    EXPECT_EQ(b.GetValue(), "fast");
    EXPECT_EQ(c.GetValue(), 5);  // absent: the default

    c.SetValue("3");
    try {
        // Parameters are set in the order of insertion: a takes 0, speed is refused, and c is
        // never reached.
        list.Parse(XmlObject(R"(<runTest a="0" speed="Fast" c="7"/>)"));
        ADD_FAILURE() << "Fast was taken";
    } catch (const FrontendError& error) {
        EXPECT_EQ(error.GetDescription(), "You entered 'Fast', please enter a value from the list instead.\n");
    }
    // The change made before the refusal stays; Parse does not roll back.
    EXPECT_FALSE(a.GetValue());
    EXPECT_EQ(b.GetValue(), "fast");
    // Still 3, neither the 7 of the attribute nor the default.
    EXPECT_EQ(c.GetValue(), 3);

    // An empty attribute acts like an absent one and selects the default.
    list.Parse(XmlObject(R"(<runTest a="" speed="" c=""/>)"));
    EXPECT_FALSE(a.GetValue());
    EXPECT_EQ(b.GetValue(), "slow");
    EXPECT_EQ(c.GetValue(), 5);
}

TEST(ParameterList, CopiesPointToTheSameParameters) {
    NumericParameter<unsigned int> count;
    count.Set("count", "", "", 1u, 1u, 9u);
    ParameterList list;
    list.Insert(&count);
    // The list keeps duplicates, so count is declared twice below.
    list.Insert(&count);

    const ParameterList copy(list);
    // Even a temporary copy of the copy reaches count itself, because only the pointers are
    // copied.
    ParameterList(copy).Parse(XmlObject(R"(<runTest count="4"/>)"));
    EXPECT_EQ(count.GetValue(), 4u);
    ASSERT_EQ(copy.ToXml().Children().size(), 2u);
    EXPECT_EQ(copy.ToXml().Children()[1].GetAttributeValue("name", ""), "count");
}

TEST(ParameterList, DeclaresItsParametersInAnElementWithoutATag) {
    ParameterList list;
    EXPECT_TRUE(list.ToXml().GetTag().empty());
    EXPECT_TRUE(list.ToXml().Children().empty());
    // With nothing in the list, parsing leaves the attribute unused and raises no error.
    list.Parse(XmlObject(R"(<runTest a="1"/>)"));

    BooleanParameter a("a", "", "", false);
    EnumerationParameter b = Speeds();
    list.Insert(&b);
    list.Insert(&a);
    const XmlObject element = list.ToXml();
    EXPECT_TRUE(element.GetTag().empty());
    ASSERT_EQ(element.Children().size(), 2u);
    EXPECT_EQ(element.Children()[0].GetAttributeValue("name", ""), "speed");
    EXPECT_EQ(element.Children()[1].GetAttributeValue("name", ""), "a");
}

TEST(ParameterClasses, AreRegisteredUnderTheirClassNames) {
    for (const char* name : {"BooleanParameter", "EnumOption", "EnumerationParameter", "ParameterList"}) {
        const std::unique_ptr<Persistent> created(PersistentClassRegistry::Create(name));
        ASSERT_NE(created, nullptr) << name;
        EXPECT_STREQ(created->GetRealClassName(), name);
    }
    // The numeric parameters are not registered under their shared class name, so the registry
    // returns null for it.
    EXPECT_EQ(PersistentClassRegistry::Create("NumericParameter < T >"), nullptr);
}

TEST(StoredParameters, ReadBackAsStored) {
    BooleanParameter flag("verbose", "Verbose", "Say more", true);
    // The value is set against the default, so that reading them back in the wrong order would
    // show.
    flag.SetValue("0");
    EnumerationParameter speed = Speeds();
    speed.SetValue("fast");

    const StreamFile flagFile;
    flagFile.StoreRoot(flag);
    const std::unique_ptr<BooleanParameter> restoredFlag = flagFile.LoadRoot<BooleanParameter>();
    EXPECT_EQ(AttributesOf(restoredFlag->ToXml()), AttributesOf(flag.ToXml()));
    EXPECT_FALSE(restoredFlag->GetValue());

    const StreamFile speedFile;
    speedFile.StoreRoot(speed);
    const std::unique_ptr<EnumerationParameter> restoredSpeed = speedFile.LoadRoot<EnumerationParameter>();
    EXPECT_EQ(restoredSpeed->ToXml().GetXmlString(), speed.ToXml().GetXmlString());
    EXPECT_EQ(restoredSpeed->GetValue(), "fast");
}

TEST(StoredParameters, KeepTheDefaultBeforeTheValue) {
    const StreamFile file;
    BooleanParameter flag("f", "", "", true);
    flag.SetValue("0");
    file.Store(flag);
    {
        // The block closes this stream before the same file is stored again below.
        iptstream in(file.Path());
        // Skips the name, the caption and the description.
        for (int text = 0; text < 3; ++text) in.ReadString();
        // Both start as the opposite of what is expected, so a read that leaves them alone fails.
        bool defaultValue = false, value = true;
        in >> defaultValue >> value;
        EXPECT_TRUE(defaultValue);
        EXPECT_FALSE(value);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }

    EnumerationParameter speed = Speeds();
    speed.SetValue("fast");
    file.Store(speed);
    iptstream in(file.Path());
    for (int text = 0; text < 3; ++text) in.ReadString();
    EXPECT_EQ(in.ReadString(), "slow");
    EXPECT_EQ(in.ReadString(), "fast");
    // The number of options follows the value.
    EXPECT_EQ(in.ReadCount(), 2u);
}

// Owns its parameters and lists them, as a test does.
class ParameterOwner : public Persistent {
public:
    ~ParameterOwner() override {
        // Only owned is deleted. The list points to the same objects, some of them twice, and must
        // not delete them.
        for (Parameter* parameter : owned) delete parameter;
    }
    // The owned parameters go through the stream before the list that refers to them.
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override { Transfer(stream, dir, owned, list); }
    void CopyFromPointer(const Persistent*) override {}
    const char* GetRealClassName() const override { return "ParameterOwner"; }
    // No copy is made; one that shared the raw pointers would delete the parameters twice.
    Persistent* CreateCopy() const override { return nullptr; }

    std::vector<Parameter*> owned;
    ParameterList list;
};
// Registers the class before the tests run, so that loading can create it from its stored name.
ClassRegistrar<ParameterOwner> ParameterOwnerClassRegistrar;

TEST(StoredParameters, ListRefersToParametersOwnedInTheSameFile) {
    ParameterOwner owner;
    owner.owned = {new BooleanParameter("a", "", "", false), new EnumerationParameter(Speeds())};
    // The list's order differs from that of owned and repeats one entry, so restoring it takes
    // real references and not just matching positions.
    owner.list.Insert(owner.owned[1]);
    owner.list.Insert(owner.owned[0]);
    owner.list.Insert(owner.owned[1]);
    const StreamFile file;
    file.StoreRoot(owner);

    const std::unique_ptr<ParameterOwner> restored = file.LoadRoot<ParameterOwner>();
    ASSERT_EQ(restored->owned.size(), 2u);
    // Parsing through the list and then looking at owned shows that both hold the same objects
    // after loading.
    restored->list.Parse(XmlObject(R"(<runTest a="1" speed="fast"/>)"));
    EXPECT_TRUE(dynamic_cast<BooleanParameter&>(*restored->owned[0]).GetValue());
    EXPECT_EQ(dynamic_cast<EnumerationParameter&>(*restored->owned[1]).GetValue(), "fast");
    EXPECT_EQ(restored->list.ToXml().GetXmlString(), owner.list.ToXml().GetXmlString());

    // Alone, the list would have to own what it read, and it owns nothing.
    const StreamFile alone;
    alone.StoreRoot(owner.list);
    EXPECT_THROW(alone.LoadRoot<ParameterList>(), KelError);
}

}  // namespace
