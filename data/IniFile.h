#pragma once

#include <QByteArray>
#include <QString>

// A Windows INI file in Windows-1252. Section and key names match without
// regard to case; a value is the text after the first "=", trimmed, with one
// pair of enclosing quotes removed; an absent file, section or key reads as
// the default. Duplicate sections or keys: the first one counts.
// Writing a key changes only that key's line (or adds the line, and the
// section when needed) and keeps every other byte of the file.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Returns false, leaving the file untouched, when the value cannot be
    // written in Windows-1252 or the file cannot be saved; see errorString().
    bool writeString(const QString &section, const QString &key, const QString &value);

    QString errorString() const { return m_error; }

private:
    struct Line
    {
        qsizetype begin = 0;   // offset of the first byte of the line
        qsizetype end = 0;     // offset just past the text, before CR LF / LF
        qsizetype next = 0;    // offset of the next line
    };
    struct KeyHit
    {
        bool sectionFound = false;
        bool keyFound = false;
        Line keyLine;          // the matching key line
        qsizetype insertAt = 0; // where a new key of the section goes
    };

    void load();
    KeyHit find(const QString &section, const QString &key) const;
    QByteArray lineEnding() const;

    QString m_path;
    QByteArray m_bytes;
    QString m_error;
};
