/*
 * Exercises model classes whose fields are declared through macro lists, and the archiver that
 * stores them. Three small classes cover a plain model, a base and a derived class holding nested,
 * listed and weak references. The ModelKernel tests move values through JSON, access by name and
 * deep copy, while the KeyedArchive tests send objects through bytes and files and check the error
 * code for each kind of damage. Each class info covers one class's own fields, so a derived class
 * has to process its base's fields in a separate call.
 */
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/ModelObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Smallest complete model: a single JSON field plus the constructor and coder overrides that let
// it be nested in another model and archived.
class Leaf : public fnd::ModelObject {
 public:
// Each entry gives the kind, type, getter, setter and JSON key of a field. The same list goes to
// FND_MODEL in the class and to FND_DEFINE_MODEL further down, so a field is added here and
// nowhere else.
#define Leaf_FIELDS(F) F(JSON, QJsonValue, name, setName, "name")
  FND_MODEL(Leaf, Leaf_FIELDS)
  Leaf() = default;
  explicit Leaf(const QJsonValue& d) { readDeclaredFields(staticClassInfo(), d.toObject()); }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override { encodeDeclaredFields(coder, staticClassInfo()); }
  void initWithCoder(fnd::KeyedUnarchiver& coder) override { decodeDeclaredFields(coder, staticClassInfo()); }
};

// Adds no JSON constructor and no coder overrides of its own; Holder handles the inherited id by
// passing Base's class info.
class Base : public fnd::ModelObject {
 public:
#define Base_FIELDS(F) F(JSON, QJsonValue, id, setId, "id")
  FND_MODEL(Base, Base_FIELDS)
  Base() = default;
};

class Holder final : public Base {
 public:
// The C++ name and the JSON key may differ: desc is read and written as "description" in JSON, but
// found as "desc" when accessed by name.
#define Holder_FIELDS(F)                            \
  F(JSON, QJsonValue, desc, setDesc, "description") \
  F(BOOL, bool, local, setLocal, "")                \
  F(INT, int, count, setCount, "")                  \
  F(OBJECT, Leaf, leaf, setLeaf, "leaf")            \
  F(LIST, Leaf, leaves, setLeaves, "leaves")        \
  F(WEAK, Holder, parent, setParent, "")
  FND_MODEL(Holder, Holder_FIELDS)
  Holder() { setCount(7); }
  explicit Holder(const QJsonValue& d) {
    // Reading with Holder's class info alone would leave id undefined, since that info does not
    // include inherited fields.
    readDeclaredFields(Base::staticClassInfo(), d.toObject());
    readDeclaredFields(staticClassInfo(), d.toObject());
  }
  // Must cover the same two field sets as initWithCoder; a set missing from either side would not
  // survive the round trip.
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
    encodeDeclaredFields(coder, Base::staticClassInfo());
    encodeDeclaredFields(coder, staticClassInfo());
  }
  void initWithCoder(fnd::KeyedUnarchiver& coder) override {
    decodeDeclaredFields(coder, Base::staticClassInfo());
    decodeDeclaredFields(coder, staticClassInfo());
  }
};

// The second argument names the superclass and is what superclass() later reports, so it has to
// agree with the class's actual base.
FND_DEFINE_MODEL(Leaf, fnd::ModelObject, Leaf_FIELDS)
FND_DEFINE_MODEL(Base, fnd::ModelObject, Base_FIELDS)
FND_DEFINE_MODEL(Holder, Base, Holder_FIELDS)

QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(ModelKernel, ClassSeesOnlyItsOwnFieldsInDeclarationOrder) {
  QStringList names;
  for (const auto& f : Holder::staticClassInfo().fields()) {
    names << QString(f.name);
  }
  EXPECT_EQ(names, QStringList({"desc", "local", "count", "leaf", "leaves", "parent"}));
  // Compared by address, which works because each class hands out one class info object.
  EXPECT_EQ(Holder::staticClassInfo().superclass(), &Base::staticClassInfo());
  EXPECT_EQ(Base::staticClassInfo().fields().size(), 1u);
}

TEST(ModelKernel, JsonKeepsNullAbsentWrongTypesAndBigIntegers) {
  const Holder h(parse(R"({"id": 9223372036854775807, "description": null, "leaf": {"name": 5},
                          "leaves": [{"name": "a"}, 3, {"name": null}]})"));
  // 9223372036854775807 is the largest qint64. Passing through a double would round it up to 2^63,
  // which no longer fits.
  EXPECT_EQ(h.id().toInteger(), 9223372036854775807LL);
  EXPECT_TRUE(h.desc().isNull());
  ASSERT_TRUE(h.leaf());
  EXPECT_EQ(h.leaf()->name(), QJsonValue(5));  // a number where a text was expected stays a number
  ASSERT_EQ(h.leaves().size(), 2u);            // the element that is no object is skipped
  EXPECT_TRUE(h.leaves()[1]->name().isNull());

  // An absent key leaves the field undefined, whereas an explicit null is kept as null. Writing
  // preserves the difference: null comes back as a null member, and an undefined field writes no
  // key.
  const Holder empty(parse("{}"));
  EXPECT_TRUE(empty.id().isUndefined());
  EXPECT_TRUE(empty.desc().isUndefined());
  EXPECT_FALSE(empty.leaf());

  const QJsonObject back = h.writeJsonFields();
  EXPECT_EQ(back.value("id").toInteger(), 9223372036854775807LL);
  EXPECT_TRUE(back.contains("description"));
  EXPECT_TRUE(back.value("description").isNull());
  EXPECT_FALSE(back.contains("desc"));
  EXPECT_FALSE(empty.writeJsonFields().contains("description"));
}

TEST(ModelKernel, GetAndSetByNameWithUndefinedKeysLogged) {
  QStringList logged;
  // The logger is shared by the whole class and captures the local list by reference, so it has to
  // be reset before this test ends or later calls would write to a dead object.
  fnd::ModelObject::setUndefinedKeyLogger([&](const QString& cls, const QString& key) { logged << cls + ":" + key; });
  Holder h;
  EXPECT_TRUE(h.setValueForKey(QJsonValue("x"), u"desc"));
  EXPECT_TRUE(h.setValueForKey(QJsonValue(42), u"id"));  // found in the base
  EXPECT_TRUE(h.setValueForKey(QJsonValue(true), u"local"));
  // A bool field reads back as the number 1 and not as JSON true, although true was what went in.
  EXPECT_EQ(std::get<QJsonValue>(h.valueForKey(u"local")), QJsonValue(1));
  EXPECT_EQ(h.id(), QJsonValue(42));
  EXPECT_FALSE(h.setValueForKey(QJsonValue(1), u"nope"));
  EXPECT_TRUE(fnd::isNil(h.valueForKey(u"missing")));
  EXPECT_FALSE(h.setValueForKey(QJsonValue("text"), u"leaf"));  // a text is no Leaf
  fnd::ModelObject::setUndefinedKeyLogger(nullptr);
  // The third entry comes from the refused leaf: a value of the wrong type for a known key is
  // logged as well as an unknown key.
  ASSERT_EQ(logged.size(), 3);
  EXPECT_EQ(logged[0], "Holder:nope");
  EXPECT_EQ(logged[1], "Holder:missing");
}

TEST(ModelKernel, CopyIsDeepAndDropsWeakReferences) {
  // Held by a local pointer for the whole test. Otherwise the weak reference would simply expire,
  // and an empty parent in the copy would prove nothing.
  auto parent = std::make_shared<Holder>();
  auto h = std::make_shared<Holder>(parse(R"({"id": 1, "leaf": {"name": "a"}, "leaves": [{"name": "b"}]})"));
  h->setParent(parent);
  h->setCount(3);
  auto c = h->copy();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id(), QJsonValue(1));
  EXPECT_EQ(c->count(), 3);
  // Compares pointers, not contents: the copy must own separate leaves, so renaming its leaf below
  // leaves the original's name at "a".
  EXPECT_NE(c->leaf(), h->leaf());
  EXPECT_NE(c->leaves()[0], h->leaves()[0]);
  EXPECT_FALSE(c->parent());
  c->leaf()->setName("changed");
  EXPECT_EQ(h->leaf()->name(), QJsonValue("a"));
}

TEST(KeyedArchive, RoundTripKeepsKindsAndNestedObjects) {
  Holder h(parse(R"({"id": 9007199254740993, "description": null, "leaf": {"name": 1.5},
                    "leaves": [{"name": "x"}, {"name": [1, "y"]}]})"));
  h.setLocal(true);
  h.setCount(-4);
  const QByteArray data = fnd::KeyedArchiver::archivedDataWithRootObject(h);
  std::optional<fnd::Error> error;
  auto back = fnd::KeyedUnarchiver::unarchiveObjectWithData<Holder>(data, &error);
  ASSERT_TRUE(back) << error->localizedDescription().toStdString();
  EXPECT_EQ(back->id().toInteger(), 9007199254740993LL);
  EXPECT_TRUE(back->desc().isNull());
  EXPECT_TRUE(back->local());
  EXPECT_EQ(back->count(), -4);
  EXPECT_EQ(back->leaf()->name(), QJsonValue(1.5));
  ASSERT_EQ(back->leaves().size(), 2u);
  // A JSON field can hold any JSON value, so even an array must come back with its element kinds
  // intact.
  EXPECT_EQ(back->leaves()[1]->name(), QJsonValue(QJsonArray{1, "y"}));
  // An archive of one class does not decode as another.
  EXPECT_FALSE(fnd::KeyedUnarchiver::unarchiveObjectWithData<Leaf>(data, &error));
  EXPECT_EQ(error->code, 7);
}

TEST(KeyedArchive, DamagedDataGivesAClearError) {
  Holder h(parse(R"({"id": 3, "leaf": {"name": "n"}})"));
  const QByteArray good = fnd::KeyedArchiver::archivedDataWithRootObject(h);
  struct Case {
    const char* what;
    QByteArray data;
    long long code;
  };
  QByteArray flipped = good;
  // Flipping one bit with XOR is certain to change the byte while leaving the length alone, so the
  // data gets past the truncation check and is reported as 5, not 4.
  flipped[flipped.size() - 2] = char(flipped[flipped.size() - 2] ^ 0x40);
  QByteArray badVersion = good;
  // The byte at index 5 takes part in the version check; setting it to 9 gives code 3.
  badVersion[5] = 9;
  // The codes tell the kinds of damage apart: 2 for data that is not an archive, 3 for the
  // version, 4 for data that ends too early and 5 for altered content. Keeping just the first 14
  // bytes counts as cut short, the same as losing the last three.
  const std::vector<Case> cases = {
      {"empty", QByteArray(), 2},        {"other bytes", QByteArray("{\"id\":3}"), 2},
      {"version", badVersion, 3},        {"truncated", good.left(good.size() - 3), 4},
      {"header only", good.left(14), 4}, {"flipped bit", flipped, 5},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that an error left by one case cannot satisfy the checks of the
    // next.
    std::optional<fnd::Error> error;
    EXPECT_FALSE(fnd::KeyedUnarchiver::unarchiveObjectWithData<Holder>(c.data, &error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->domain, fnd::KeyedArchiver::kErrorDomain) << c.what;
    EXPECT_EQ(error->code, c.code) << c.what;
    EXPECT_FALSE(error->localizedDescription().isEmpty()) << c.what;
  }
}

TEST(KeyedArchive, FileWriteIsAtomicOwnerOnlyAndACorruptFileIsLeftAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("archive");
  Holder h(parse(R"({"id": 11})"));
  // The result is the error, so false means the write succeeded; the expectations on
  // archiveRootObject read the opposite way round from those on unarchiving.
  ASSERT_FALSE(fnd::KeyedArchiver::archiveRootObject(h, path));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions; 0600 lets the owner read and
  // write and gives group and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fnd::KeyedUnarchiver::unarchiveObjectWithFile<Holder>(path)->id(), QJsonValue(11));

  // A corrupt file is reported and stays byte for byte as it was.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  bytes.chop(4);
  // The file is emptied first because the new content is four bytes shorter; written over the old
  // content, it would leave the original last four bytes in place and the archive would be whole
  // again.
  f.resize(0);
  f.write(bytes);
  f.close();
  std::optional<fnd::Error> error;
  EXPECT_FALSE(fnd::KeyedUnarchiver::unarchiveObjectWithFile<Holder>(path, &error));
  EXPECT_EQ(error->code, 4);
  QFile again(path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), bytes);

  // A write that cannot happen reports it and leaves the old file in place (root ignores the mode, so the
  // blocked directory only blocks other users).
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  const QString locked = dir.filePath("locked/archive");
  // The first write happens while the directory is still writable, so there is an old archive with
  // id 11 for the blocked write to leave untouched.
  ASSERT_FALSE(fnd::KeyedArchiver::archiveRootObject(h, locked));
  Holder other(parse(R"({"id": 12})"));
  if (::geteuid() != 0) {
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(fnd::KeyedArchiver::archiveRootObject(other, locked));
    // Write permission is given back so the temporary directory can remove its contents when the
    // test ends.
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(fnd::KeyedUnarchiver::unarchiveObjectWithFile<Holder>(locked)->id(), QJsonValue(11));
  }
  // Two more writes that must report an error: one into a directory that does not exist, one onto
  // a path that is itself a directory, which must still be a directory afterwards.
  EXPECT_TRUE(fnd::KeyedArchiver::archiveRootObject(other, dir.filePath("no/such/dir/archive")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("adir"));
  EXPECT_TRUE(fnd::KeyedArchiver::archiveRootObject(other, dir.filePath("adir")));
  EXPECT_TRUE(QFileInfo(dir.filePath("adir")).isDir());

  std::optional<fnd::Error> missing;
  EXPECT_FALSE(fnd::KeyedUnarchiver::unarchiveObjectWithFile<Holder>(dir.filePath("none"), &missing));
  // A file that is not there has its own code, 1, so a caller can tell a missing archive from a
  // damaged one.
  EXPECT_EQ(missing->code, 1);
}

TEST(ModelKernel, IntegerValueReadsNumbersAndTextsLikeThePlatform) {
  struct Case {
    QJsonValue value;
    qint64 expected;
  };
  // Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. Texts skip leading blanks and
  // are read up to the first character that is no digit, so "  -12abc" gives -12 and "x1" gives 0.
  // Numbers and texts too large stop at the qint64 maximum, and null, undefined and arrays count
  // as 0.
  const std::vector<Case> cases = {
      {QJsonValue(4), 4},
      {QJsonValue(3.9), 3},
      {QJsonValue(-3.9), -3},
      {QJsonValue("4"), 4},
      {QJsonValue("  -12abc"), -12},
      {QJsonValue("x1"), 0},
      {QJsonValue("99999999999999999999999"), 9223372036854775807LL},
      {QJsonValue(true), 1},
      {QJsonValue(QJsonValue::Null), 0},
      {QJsonValue(QJsonValue::Undefined), 0},
      {QJsonValue(1e300), 9223372036854775807LL},
      {QJsonValue(QJsonArray{1}), 0},
  };
  for (const Case& c : cases) {
    // The value is wrapped in an array for the message because a QJsonDocument takes an array or
    // object at its top level, not a bare number or text.
    EXPECT_EQ(fnd::integerValueOf(c.value), c.expected) << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
  }
}

}  // namespace
