#pragma once
// "groupinfo.ini": named sets of open screens, recorded by their positions in
// the list of open screens (and their names, which readers ignore). Every
// operation reads the file, changes it and writes it back whole.
#include <QList>
#include <QString>
#include <QStringList>

class CCore;
struct tagItemData;

namespace dialogs {

// The texts of one screen's row in the screen lists of the group and bulk
// dialogs: name, width, height, link kind, link parameters.
QStringList ScreenRowTexts(const tagItemData* screen);
// The open screens in list order.
QList<tagItemData*> OpenScreens(CCore& core);
QString ScreenName(const tagItemData* screen);
// The file beside the program.
QString DefaultGroupInfoPath();

class GroupInfoFile {
public:
    enum Result { Ok, EmptyName, NoScreen, NameTaken, NoSelection, WriteFailed, Damaged };

    explicit GroupInfoFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // One named group: its section number in the file and its name.
    struct Group {
        int section = 0;
        QString name;
        bool operator==(const Group&) const = default;
    };

    // "num", or `fallback` when missing; 0 when the file cannot be used.
    int count(int fallback) const;
    // The path and why the file cannot be used (it cannot be read, or it
    // counts more groups than it holds), empty when it can. An unusable file
    // reads as no groups and every change to it is refused (Damaged). A
    // section without a name inside the count is named here too; it is
    // left as it is and the other groups stay usable.
    QString problem() const;
    // The named groups 1..num in file order, each with its own section.
    QList<Group> groups() const;
    // Positions recorded by group `section`, each below screenCount, ascending.
    QList<int> members(int section, int screenCount) const;

    // A new group n + 1 of the ticked positions (ascending) with their names;
    // refused when another group has the name.
    Result add(const QString& name, const QList<int>& ticked, const QStringList& screenNames);
    // Group `section` gets the name and exactly the ticked members; refused
    // when another group has the name.
    Result change(int section, const QString& name, const QList<int>& ticked, const QStringList& screenNames);
    // Deletes group `section` and moves every later one down by one with all its keys.
    Result remove(int section);

private:
    Result write(const QString& name, int k, const QList<int>& ticked, const QStringList& screenNames);
    QString m_path;
};

} // namespace dialogs
