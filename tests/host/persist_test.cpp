/*
 * Exercises the object streams by writing small classes to a temporary file, then comparing the
 * bytes, reading them back, or damaging them first. Root owns Child objects that refer back to it,
 * which brings ownership, back references and containers into one sample. Damage tests find their
 * offsets in that sample by searching for known texts, so they depend on the order in which the
 * classes transfer their fields. Each stored class carries a Counted member, and comparing its
 * count before and after a refused read shows whether half-built objects were freed.
 */
#include "host/persist.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A stored string: its 4-byte length, then its bytes.
Bytes String(const std::string& text) {
    // The length goes out low byte first whatever the machine's own order: "ab" becomes 2, 0, 0,
    // 0, 'a', 'b', and an empty string is four zero bytes.
    const auto length = static_cast<uint32_t>(text.size());
    return Bytes{uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)} + Text(text);
}

// Counts the live objects of the stored classes below, so that a test sees every one freed.
struct Counted {
    // Copying counts as a new object, but assignment leaves the count alone because both objects
    // already exist. Tests compare the count with an earlier reading and not with zero, since a
    // test may hold objects of its own.
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

class Root;

class Child : public Stored<Child, Persistent> {
public:
    const char* GetRealClassName() const override { return "PersistChild"; }
    // Defined after Root, when the type that the root field points to is complete.
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override;

    std::string label;
    Root* root = nullptr;  // the root that owns this child
    std::vector<bool> flags;
    unsigned short port = 0;

private:
    Counted counted;
};

// Orders by text and not by address, so the stored order does not change from run to run. Both
// pointers are followed without a check, so a null entry must not reach the set.
struct ByLabel {
    bool operator()(const Child* a, const Child* b) const { return a->label < b->label; }
};

class Value : public Stored<Value, Persistent> {
public:
    Value() = default;
    Value(unsigned int number, std::string text) : number(number), text(std::move(text)) {}

    const char* GetRealClassName() const override { return "PersistValue"; }
    // One list of fields serves both directions, so storing and loading cannot fall out of step.
    // Its order is the order of the bytes: number, then text.
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override { Transfer(stream, dir, number, text); }
    bool operator==(const Value& other) const { return number == other.number && text == other.text; }

    unsigned int number = 0;
    std::string text;

private:
    Counted counted;
};

// Registered, and expected by no field.
class Stray : public Stored<Stray, Persistent> {
public:
    const char* GetRealClassName() const override { return "PersistStray"; }
    void ReadAndWrite(ptstream&, direction, unsigned int) override {}

private:
    Counted counted;
};

// Owns the next link of a chain.
class Link : public Persistent {
public:
    Link() = default;
    // Two links sharing one next would both delete it, so copying is ruled out. That is also why
    // the class derives from Persistent directly and gives CreateCopy a body that makes nothing.
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() override { delete next; }

    const char* GetRealClassName() const override { return "PersistLink"; }
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override { Transfer(stream, dir, next); }
    Persistent* CreateCopy() const override { return nullptr; }
    void CopyFromPointer(const Persistent*) override {}

    Link* next = nullptr;

private:
    Counted counted;
};

class Root : public Stored<Root, Persistent> {
public:
    Root() = default;
    // The members take their default values before the assignment runs, so its Clear finds empty
    // containers and a null spare to free.
    Root(const Root& other) : Stored(other) { *this = other; }
    // Children are copied one by one, because sharing the pointers would have two roots delete the
    // same objects. The self-assignment check must come before Clear, which would otherwise free
    // the children about to be copied.
    Root& operator=(const Root& other) {
        if (this == &other) return *this;
        Clear();
        name = other.name;
        values = other.values;
        serial = other.serial;
        offset = other.offset;
        width = other.width;
        for (const Child* child : other.children) children.push_back(Adopted(child));
        for (const Child* child : other.named) named.insert(Adopted(child));
        spare = Adopted(other.spare);
        return *this;
    }
    ~Root() override { Clear(); }

    const char* GetRealClassName() const override { return "PersistRoot"; }
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override {
        // This order is the layout of a root's record. The damage tests rely on it: the count of
        // children stands directly after the name, and the children come before the set.
        Transfer(stream, dir, name, children, named, values, spare, serial, offset, width);
    }

    std::string name;
    std::vector<Child*> children;     // owned; an entry may be null
    std::set<Child*, ByLabel> named;  // owned
    std::vector<Value> values;
    Child* spare = nullptr;  // owned
    unsigned long long serial = 0;
    int offset = 0;
    unsigned char width = 0;

private:
    // Gives this root a copy of its own, with the back pointer set to this root and not the one
    // copied from. Null passes through, which keeps null entries of children in their places and
    // allows an empty spare.
    Child* Adopted(const Child* child) {
        if (child == nullptr) return nullptr;
        auto* copy = static_cast<Child*>(child->CreateCopy());
        copy->root = this;
        return copy;
    }
    // Shared by assignment and destructor, so it must leave the object fit for reuse: a spare left
    // pointing at freed memory would be deleted a second time. Emptying the set after its entries
    // are freed is sound because clear() compares no keys.
    void Clear() {
        for (const Child* child : children) delete child;
        for (const Child* child : named) delete child;
        delete spare;
        children.clear();
        named.clear();
        spare = nullptr;
    }

    Counted counted;
};

// Fails while it is read back, as a class's own check of what it reads may.
class Failing : public Stored<Failing, Persistent> {
public:
    const char* GetRealClassName() const override { return "PersistFailing"; }
    void ReadAndWrite(ptstream&, direction dir, unsigned int) override {
        // Storing does not call the fault, so a file can be written before one is set. It is
        // static because the stream creates the object itself, and the test has no instance to
        // configure beforehand.
        if (dir == load) fault();
    }

    static inline std::function<void()> fault;

private:
    Counted counted;
};

void Child::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    // Reference marks root as a pointer that is not owned. It is stored as the index of an object
    // already met, here the enclosing root; a plain pointer would be taken as an owned object.
    Transfer(stream, dir, label, Reference(root), flags, port);
}

// These are built before the tests run, so that the streams can create an object from the class
// name found in a file.
const ClassRegistrar<Root> kRootRegistrar;
const ClassRegistrar<Child> kChildRegistrar;
const ClassRegistrar<Value> kValueRegistrar;
const ClassRegistrar<Stray> kStrayRegistrar;
const ClassRegistrar<Failing> kFailingRegistrar;
const ClassRegistrar<Link> kLinkRegistrar;

// The child belongs to the caller until it is put into one of the root's owning fields; the root
// pointer set here does not transfer it.
Child* NewChild(Root& root, const std::string& label, std::vector<bool> flags = {}, unsigned short port = 0) {
    auto* child = new Child;
    child->label = label;
    child->root = &root;
    child->flags = std::move(flags);
    child->port = port;
    return child;
}

// A root with one of every kind of field, its set's entries added out of key order.
std::unique_ptr<Root> SampleRoot() {
    auto root = std::make_unique<Root>();
    root->name = "root";
    // The null between two children checks that an empty entry keeps its position. Alpha comes
    // first, so it is the second object in the file, with index 1 after the root's 0.
    root->children = {NewChild(*root, "alpha", {true, false}, 0x1234), nullptr, NewChild(*root, "beta")};
    root->named.insert(NewChild(*root, "omega", {true}));
    root->named.insert(NewChild(*root, "delta"));
    root->values = {{7, "seven"}, {0, ""}};
    root->spare = NewChild(*root, "gamma", {false, false, true}, 80);
    root->serial = 0x0123456789ABCDEF;
    root->offset = -2;
    root->width = 0xFF;
    return root;
}

class ObjectStream : public testing::Test {
protected:
    // The folder is made here and not in a constructor because a fatal ASSERT returns from its
    // function, which a constructor does not allow.
    void SetUp() override {
        char pattern[] = "/tmp/quenlar-persist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        path = directory + "/state.bin";
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    Bytes Store(const std::function<void(optstream&)>& write) {
        optstream out(path.c_str());
        write(out);
        // Closing comes before reading back, so that the bytes are in the file and a failed write
        // raises an error here instead of showing up as wrong contents.
        out.close();
        return Contents();
    }
    Bytes StoreSample() {
        const auto root = SampleRoot();
        return Store([&](optstream& out) { out << root.get(); });
    }
    Bytes Contents() const {
        std::ifstream file(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }
    // Truncating matters when a test puts a shorter version after a longer one: leftover bytes at
    // the end would hide the truncation under test.
    void Put(const Bytes& bytes) const {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Reads the file as a root, expecting a damaged-file error that names it; true when raised.
    template <class T = Root>
    bool RefusedAsDamaged(std::string* description = nullptr) const {
        // Opening is inside the try because it may raise as well. A root that is read successfully
        // is dropped at once, so it does not disturb the live count, and false is returned.
        // Exceptions other than KelError pass through and fail the test.
        try {
            iptstream in(path.c_str());
            in.ReadRoot<T>();
        } catch (const KelError& error) {
            EXPECT_EQ(error.GetTitle(), "Damaged state file");
            EXPECT_NE(error.GetDescription().find(path + ": "), std::string::npos) << error.GetDescription();
            EXPECT_NE(error.GetDescription().find(" at byte "), std::string::npos) << error.GetDescription();
            if (description != nullptr) *description = error.GetDescription();
            return true;
        }
        return false;
    }

    std::string directory;
    std::string path;
};

// Gives the offset of the first match, so the pattern must be specific enough to hit the intended
// place. When nothing matches, the test is marked failed but goes on with the size of the bytes as
// offset.
std::size_t Find(const Bytes& bytes, const Bytes& what) {
    const auto found = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    EXPECT_NE(found, bytes.end());
    return static_cast<std::size_t>(found - bytes.begin());
}

// The expected bytes pin the file format, so a change here means that older files no longer read
// the same. A pointer's object has tag 1, its class name and its fields; the same object again is
// tag 2 and a 4-byte index. Thus the last case takes 1 + 16 + 4 + 5 bytes, then 5 for the repeat,
// 31 in all. An object by value has neither tag nor name.
TEST_F(ObjectStream, StoresEachFormInItsFixedBytes) {
    const Value value{7, "x"};
    const struct {
        const char* what;
        std::function<void(optstream&)> write;
        Bytes bytes;
    } cases[] = {
        {"bools", [](optstream& out) { out << true << false; }, {1, 0}},
        {"unsigned short", [](optstream& out) { out << static_cast<unsigned short>(0x1234); }, {0x34, 0x12}},
        {"int", [](optstream& out) { out << -2; }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"unsigned long",
         [](optstream& out) { out << 0x0102030405060708UL; },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"unsigned char", [](optstream& out) { out << static_cast<unsigned char>(0xA5); }, {0xA5}},
        {"count", [](optstream& out) { out.WriteCount(3); }, {3, 0, 0, 0, 0, 0, 0, 0}},
        {"empty container", [](optstream& out) { out << std::vector<Child*>{}; }, Bytes(8, 0)},
        {"flags",
         [](optstream& out) {
             out << std::vector<bool>{true, false};
         },
         Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"strings", [](optstream& out) { out << std::string("ab") << std::string(); }, String("ab") + String("")},
        {"null", [](optstream& out) { out << static_cast<const Persistent*>(nullptr); }, {0}},
        {"object by value", [&](optstream& out) { out << value; }, Bytes{7, 0, 0, 0} + String("x")},
        {"object twice", [&](optstream& out) { out << &value << &value; },
         Bytes{1} + String("PersistValue") + Bytes{7, 0, 0, 0} + String("x") + Bytes{2, 0, 0, 0, 0}},
    };
    for (const auto& test : cases) EXPECT_EQ(Store(test.write), test.bytes) << test.what;
}

TEST_F(ObjectStream, ReadsPrimitivesBackAndAnyNonZeroByteAsTrue) {
    Store([](optstream& out) {
        out << -2 << 4000000000u << static_cast<unsigned short>(0xBEEF) << 0xFEEDFACECAFEBEEFUL << 42ULL
            << static_cast<unsigned char>(0x80);
    });
    // The bytes carry no type marks, so the values must be read in the order and widths in which
    // they were written. BytesLeft being 0 at the end shows that the widths add up.
    iptstream in(path.c_str());
    int i = 0;
    unsigned int u = 0;
    unsigned short s = 0;
    unsigned long l = 0;
    unsigned long long ll = 0;
    unsigned char c = 0;
    in >> i >> u >> s >> l >> ll >> c;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(s, 0xBEEF);
    EXPECT_EQ(l, 0xFEEDFACECAFEBEEFUL);
    EXPECT_EQ(ll, 42ULL);
    EXPECT_EQ(c, 0x80);
    EXPECT_EQ(in.BytesLeft(), 0u);

    Put({2, 0, 1});
    iptstream flags(path.c_str());
    // Each variable starts as the opposite of what it should become, so a read that left one
    // untouched would be noticed.
    bool first = false, second = true, third = false;
    flags >> first >> second >> third;
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(third);
}

TEST_F(ObjectStream, ReadingIntoAFilledContainerAppends) {
    Store([](optstream& out) { out << std::vector<bool>{false, true} << std::vector<Value>{{2, "two"}}; });
    std::vector<bool> flags{true};
    std::vector<Value> values{{1, "one"}};
    iptstream in(path.c_str());
    in >> flags >> values;
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(values, (std::vector<Value>{{1, "one"}, {2, "two"}}));
}

TEST_F(ObjectStream, RoundTripKeepsEveryFieldAndReferenceBack) {
    StoreSample();
    iptstream in(path.c_str());
    const auto root = in.ReadRoot<Root>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "root");
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->children[1], nullptr);
    const Child& alpha = *root->children[0];
    EXPECT_EQ(alpha.label, "alpha");
    EXPECT_EQ(alpha.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(alpha.port, 0x1234);
    EXPECT_EQ(root->children[2]->label, "beta");
    std::vector<std::string> named;
    for (const Child* child : root->named) named.push_back(child->label);
    EXPECT_EQ(named, (std::vector<std::string>{"delta", "omega"}));
    EXPECT_EQ(root->values, (std::vector<Value>{{7, "seven"}, {0, ""}}));
    ASSERT_NE(root->spare, nullptr);
    EXPECT_EQ(root->spare->label, "gamma");
    EXPECT_EQ(root->spare->port, 80);
    EXPECT_EQ(root->serial, 0x0123456789ABCDEFULL);
    EXPECT_EQ(root->offset, -2);
    EXPECT_EQ(root->width, 0xFF);

    // Each child refers to the root whose record was still being written around it.
    const Child* everyChild[] = {root->children[0], root->children[2], *root->named.begin(), root->spare};
    for (const Child* child : everyChild) EXPECT_EQ(child->root, root.get()) << child->label;
}

TEST_F(ObjectStream, StoresASetInKeyOrder) {
    const Bytes bytes = StoreSample();
    // The sample inserts omega before delta, so finding delta first shows that the order comes
    // from the set's comparison and not from insertion.
    EXPECT_LT(Find(bytes, String("delta")), Find(bytes, String("omega")));
}

TEST_F(ObjectStream, NullRootReadsAsNoObject) {
    Store([](optstream& out) { out << static_cast<const Persistent*>(nullptr); });
    iptstream in(path.c_str());
    EXPECT_EQ(in.ReadRoot<Root>(), nullptr);
}

// A writer never stores two entries with one key, and freeing the second would leave dangling
// any later reference to it.
TEST_F(ObjectStream, RefusesASetWithTwoEntriesOfOneKey) {
    Bytes bytes = StoreSample();
    const std::size_t omega = Find(bytes, Text("omega"));
    // Both labels have five letters, so the stored length still fits and the repeated key is the
    // one thing wrong with the file.
    std::copy_n(Text("delta").begin(), 5, bytes.begin() + static_cast<std::ptrdiff_t>(omega));
    Put(bytes);
    const int live = Counted::live;
    EXPECT_TRUE(RefusedAsDamaged());
    EXPECT_EQ(Counted::live, live);
}

TEST_F(ObjectStream, RefusesObjectsNestedBeyondReason) {
    const auto storeChain = [&](int length) {
        auto head = std::make_unique<Link>();
        // The count drops before each test, so a length of 10 adds nine links to the head and
        // makes ten objects in all.
        for (Link* link = head.get(); --length > 0; link = link->next) link->next = new Link;
        Store([&](optstream& out) { out << head.get(); });
    };
    const int live = Counted::live;
    storeChain(10);
    {
        iptstream in(path.c_str());
        EXPECT_NE(in.ReadRoot<Link>(), nullptr);
    }
    storeChain(1000);
    // The two lengths only bracket the limit: 10 nested objects must load and 1000 must not. The
    // links already built when the reader gives up must be freed too.
    EXPECT_TRUE(RefusedAsDamaged<Link>());
    EXPECT_EQ(Counted::live, live);
}

TEST_F(ObjectStream, RefusesEveryTruncationOfAFileWithoutLeaking) {
    const Bytes bytes = StoreSample();
    const int live = Counted::live;
    // Starts at 0, so an empty file is covered, and stops one byte short of the whole, which would
    // load. Cuts therefore fall inside tags, lengths, names and values alike.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Put(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_TRUE(RefusedAsDamaged()) << "truncated to " << length << " bytes";
        EXPECT_EQ(Counted::live, live) << "truncated to " << length << " bytes";
    }
}

TEST_F(ObjectStream, RefusesDamagedBytesWithoutLeaking) {
    // A complete record of a root with no children, kept for splicing into the sample below. It
    // must be copied out first, because StoreSample writes to the same path.
    const Bytes emptyRoot = Store([](optstream& out) {
        const Root root;
        out << &root;
    });
    const Bytes sample = StoreSample();
    // Where things stand in the sample, found through the texts stored next to them.
    const std::size_t firstChild = Find(sample, Bytes{1} + String("PersistChild"));
    const std::size_t childName = firstChild + 5;  // after the tag and the name's length
    const std::size_t alphaLabel = Find(sample, String("alpha"));
    // In a child's record the root reference directly follows the label. It is five bytes, tag 2
    // and a 4-byte index, so the index's low byte is at offset 1.
    const std::size_t rootReference = alphaLabel + String("alpha").size();
    const std::size_t childCount = Find(sample, String("root")) + String("root").size();
    const std::size_t firstInSet = Find(sample, Bytes{1} + String("PersistChild") + String("delta"));
    // A length that the rest of the file, after the length itself, just fails to hold.
    const auto oneTooMany = [&](std::size_t at, std::size_t size) {
        Bytes length;
        // Takes the bytes remaining after the length field, plus one, and emits them low byte
        // first. With a file of 300 bytes and an 8-byte count at 20, 272 remain, so n is 273 and
        // the bytes are 0x11, 0x01 and six zeros.
        for (uint64_t n = sample.size() - at - size + 1; length.size() < size; n >>= 8) length.push_back(uint8_t(n));
        return length;
    };
    const auto splice = [](std::size_t at, std::size_t size, const Bytes& with) {
        // Captures by value because the returned function outlives these parameters. The
        // replacement may differ in length from what it removes; insertion uses the position
        // returned by erase, as the old one is no longer valid.
        return [=](Bytes& bytes) {
            const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            bytes.insert(bytes.erase(from, from + static_cast<std::ptrdiff_t>(size)), with.begin(), with.end());
        };
    };
    const auto overwrite = [&](std::size_t at, const Bytes& with) { return splice(at, with.size(), with); };

    // Replacement class names have the same 12 letters as PersistChild, so the stored length stays
    // right and the name itself is what gets refused. Index 1 names alpha, a Child where a Root is
    // expected, and 0x7F, 127, is more than the objects in the sample. The five bytes replaced at
    // firstInSet are a tag and a name length, exchanged for a back reference to alpha, which
    // children already owns.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"unknown class", overwrite(childName, Text("PersistChilx"))},
        {"object of another class in an owning field", overwrite(childName, Text("PersistStray"))},
        {"object of another class behind a reference", overwrite(rootReference + 1, {1})},
        {"reference index beyond the objects read", overwrite(rootReference + 1, {0x7F})},
        {"unknown reference tag", overwrite(firstChild, {7})},
        // Each would give an object a second owner, or none.
        {"back reference in an owning field", splice(firstInSet, 5, {2, 1, 0, 0, 0})},
        {"new object in a reference field", splice(rootReference, 5, emptyRoot)},
        {"huge count", overwrite(childCount, Bytes(8, 0xFF))},
        {"count beyond the bytes left", overwrite(childCount, oneTooMany(childCount, 8))},
        {"huge string length", overwrite(alphaLabel, Bytes(4, 0xFF))},
        {"string length beyond the bytes left", overwrite(alphaLabel, oneTooMany(alphaLabel, 4))},
        {"null entry in a set", overwrite(firstInSet, {0})},
        {"bytes after the root", [](Bytes& bytes) { bytes.push_back(0); }},
    };
    const int live = Counted::live;
    for (const auto& test : cases) {
        // Every case starts from an undamaged copy, since the offsets hold only for the sample as
        // stored.
        Bytes bytes = sample;
        test.damage(bytes);
        Put(bytes);
        EXPECT_TRUE(RefusedAsDamaged()) << test.what;
        EXPECT_EQ(Counted::live, live) << test.what;
    }
}

TEST_F(ObjectStream, RefusesARootOfAnotherClassWithoutLeaking) {
    StoreSample();
    const int live = Counted::live;
    EXPECT_TRUE(RefusedAsDamaged<Child>());
    EXPECT_EQ(Counted::live, live);
}

// A KelError is reported as its title and description joined by a colon, a standard exception by
// its what() text. Both end up inside the usual damage message, with file name and byte position.
TEST_F(ObjectStream, ReportsAFailureOfAClassBeingReadAsDamage) {
    const struct {
        std::function<void()> fault;
        const char* text;
    } cases[] = {
        {[] { throw KelError("Value out of range", "port 70000", ""); }, "Value out of range: port 70000"},
        {[] { throw std::length_error("table too long"); }, "table too long"},
    };
    const Failing failing;
    Store([&](optstream& out) { out << &failing; });
    // Read after the local object exists, so that object is part of the baseline and only what the
    // reader creates can change the count.
    const int live = Counted::live;
    for (const auto& test : cases) {
        Failing::fault = test.fault;
        std::string description;
        EXPECT_TRUE(RefusedAsDamaged<Failing>(&description)) << test.text;
        EXPECT_NE(description.find(test.text), std::string::npos) << description;
        EXPECT_EQ(Counted::live, live) << test.text;
    }
}

// A file that is not there to read, or is no regular file, is refused before a byte is read.
TEST_F(ObjectStream, RefusesAMissingFileOrOneThatIsNoRegularFileByName) {
    const std::string fifo = directory + "/fifo";
    // Opening a FIFO for reading in the ordinary way waits for a writer. None comes here, so a
    // reader that did not check first would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string problem;
    } cases[] = {{path, "no such file"}, {fifo, "not a regular file"}, {directory, "not a regular file"}};
    for (const auto& c : cases) {
        try {
            iptstream in(c.file.c_str());
            in.ReadRoot<Root>();
            ADD_FAILURE() << c.file;
        } catch (const KelError& error) {
            EXPECT_EQ(error.GetTitle(), "State file not read");
            EXPECT_EQ(error.GetDescription(), c.file + ": " + c.problem);
        }
    }
}

TEST_F(ObjectStream, CloseReportsAFileThatCannotBeWritten) {
    // The first path fails at opening, as its folder does not exist. /dev/full opens normally but
    // fails each write for lack of space, which covers errors that appear later.
    const std::string cases[] = {directory + "/missing/state.bin", "/dev/full"};
    for (const std::string& file : cases) {
        optstream out(file.c_str());
        // This stands outside the try, so a failure has to be kept until close(); an exception
        // raised here would fail the test.
        out << std::string(100000, 'x');
        try {
            out.close();
            ADD_FAILURE() << file;
        } catch (const KelError& error) {
            EXPECT_NE(error.GetDescription().find(file), std::string::npos) << error.GetDescription();
        }
    }
    // The destructor alone reports nothing, for a writer that is already unwinding.
    EXPECT_NO_THROW({
        optstream out("/dev/full");
        out << std::string(100000, 'x');
    });
}

TEST_F(ObjectStream, FileExistsWhenItCanBeOpenedForReading) {
    const std::string readable = directory + "/readable";
    const std::string unreadable = directory + "/unreadable";
    std::ofstream(readable) << "x";
    std::ofstream(unreadable) << "x";
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);

    EXPECT_TRUE(FileExists(readable));
    // A directory counts as existing here, although iptstream refuses to read one.
    EXPECT_TRUE(FileExists(directory));
    EXPECT_FALSE(FileExists(directory + "/missing"));
    // Permissions bind everyone but the superuser.
    if (geteuid() != 0) {
        EXPECT_FALSE(FileExists(unreadable));
    }
}

TEST(ClassRegistry, CreatesByNameAndKeepsTheFirstRegistration) {
    // Offers the creator of Stray under a name already taken. The registry is shared by the whole
    // process, so if this replaced the entry, later reads of a PersistValue would get the wrong
    // class.
    PersistentClassRegistry::RegisterPersistentClass({"PersistValue", &ClassRegistrar<Stray>::CreateObject, nullptr});
    const std::unique_ptr<Persistent> value(PersistentClassRegistry::Create("PersistValue"));
    EXPECT_NE(dynamic_cast<Value*>(value.get()), nullptr);
    EXPECT_EQ(PersistentClassRegistry::Create("PersistNothing"), nullptr);
}

TEST(StoredClass, CopiesOnlyFromAnotherObjectOfItsClass) {
    Value value{1, "one"};
    const Value other{2, "two"};
    const Stray stray;
    // Copying from another class changes nothing and raises nothing, so the value must still equal
    // what it was built with.
    value.CopyFromPointer(&stray);
    EXPECT_EQ(value, (Value{1, "one"}));
    value.CopyFromPointer(&other);
    EXPECT_EQ(value, other);
    const std::unique_ptr<Persistent> copy(other.CreateCopy());
    // Casting to a reference throws if the copy is of another class, so this checks the type as
    // well as the fields.
    EXPECT_EQ(dynamic_cast<const Value&>(*copy), other);
}

}  // namespace
