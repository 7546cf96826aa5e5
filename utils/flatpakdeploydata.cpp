#include "flatpakdeploydata.h"

#include <QVector>

namespace {

// A part of the serialised data: [begin, end) of the whole.
struct Span {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 size() const { return end - begin; }
};

// GVariant's framing offsets are as wide as the container needs to address itself.
int offsetSize(qint64 containerSize)
{
    if (containerSize <= 0)
        return 0;
    if (containerSize <= 0xff)
        return 1;
    if (containerSize <= 0xffff)
        return 2;
    if (containerSize <= 0xffffffffLL)
        return 4;
    return 8;
}

// A little-endian framing offset at pos; -1 when it does not fit in the data.
qint64 readOffset(const QByteArray &data, qint64 pos, int size)
{
    if (pos < 0 || size <= 0 || pos + size > data.size())
        return -1;
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data.at(static_cast<int>(pos + i)));
    // Larger than any QByteArray: no offset into this one.
    return value > static_cast<quint64>(data.size()) ? -1 : static_cast<qint64>(value);
}

// offset rounded up to a multiple of alignment, counted from the container's start.
qint64 aligned(qint64 offset, qint64 alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

// The dictionary of "(ssasta{sv})": after three framed members and an 8-byte integer.
bool dictionaryOf(const QByteArray &data, Span *dictionary)
{
    const qint64 size = data.size();
    const int width = offsetSize(size);
    if (size < 3 * width)
        return false;
    // The framing offsets lie at the end, the first member's last.
    const qint64 originEnd = readOffset(data, size - width, width);
    const qint64 commitEnd = readOffset(data, size - 2 * width, width);
    const qint64 subpathsEnd = readOffset(data, size - 3 * width, width);
    if (originEnd < 0 || commitEnd < originEnd || subpathsEnd < commitEnd)
        return false;
    const qint64 sizeEnd = aligned(subpathsEnd, 8) + 8;
    dictionary->begin = aligned(sizeEnd, 8);
    dictionary->end = size - 3 * width;
    return dictionary->begin <= dictionary->end;
}

// The elements of an array of elements of variable size ("a{sv}"), each aligned to 8.
QVector<Span> arrayElements(const QByteArray &data, const Span &array)
{
    QVector<Span> elements;
    if (array.size() <= 0)
        return elements;
    const int width = offsetSize(array.size());
    const qint64 tableStart = readOffset(data, array.end - width, width);
    if (tableStart < 0 || tableStart > array.size() || (array.size() - tableStart) % width != 0)
        return {};
    const qint64 count = (array.size() - tableStart) / width;
    qint64 previousEnd = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 end = readOffset(data, array.begin + tableStart + i * width, width);
        const qint64 begin = aligned(previousEnd, 8);
        if (end < begin || end > tableStart)
            return {};
        elements.append({ array.begin + begin, array.begin + end });
        previousEnd = end;
    }
    return elements;
}

// A string member: its bytes end with the only NUL among them.
bool isString(const QByteArray &data, const Span &span)
{
    return span.size() > 0 && data.at(static_cast<int>(span.end - 1)) == '\0'
        && data.indexOf('\0', static_cast<int>(span.begin)) == span.end - 1;
}

// A dictionary entry "{sv}": the key, the variant aligned to 8, the key's framing offset.
bool entryParts(const QByteArray &data, const Span &entry, Span *key, Span *value)
{
    const int width = offsetSize(entry.size());
    const qint64 keyEnd = readOffset(data, entry.end - width, width);
    if (keyEnd < 0)
        return false;
    const qint64 valueBegin = aligned(keyEnd, 8);
    *key = { entry.begin, entry.begin + keyEnd };
    *value = { entry.begin + valueBegin, entry.end - width };
    return valueBegin <= entry.size() - width;
}

} // namespace

QString FlatpakDeployData::stringValue(const QByteArray &data, const QByteArray &key)
{
    Span dictionary;
    if (!dictionaryOf(data, &dictionary))
        return QString();
    const QByteArray wanted = key + '\0';
    const QVector<Span> entries = arrayElements(data, dictionary);
    for (const Span &entry : entries) {
        Span name;
        Span variant;
        if (!entryParts(data, entry, &name, &variant) || name.size() != wanted.size()
            || data.mid(static_cast<int>(name.begin), static_cast<int>(name.size())) != wanted)
            continue;
        // A variant is its value, a NUL and the value's type: here "s", a string.
        if (variant.size() < 3
            || data.mid(static_cast<int>(variant.end - 2), 2) != QByteArray("\0s", 2))
            return QString();
        const Span text { variant.begin, variant.end - 2 };
        if (!isString(data, text))
            return QString();
        return QString::fromUtf8(data.constData() + text.begin, static_cast<int>(text.size() - 1));
    }
    return QString();
}
