// The console's command language: statements, symbols, dispatch and the
// built-ins that define and list them.
#include "diagnostics/HxConsoleForm.h"

#include <QRegularExpression>

// Runs one statement in four steps: parse, expand a parameterised symbol, substitute plain
// symbols, dispatch. A false result means an error was printed or nothing was called. True means
// the call was handed over, which for a queued call is before the command has run.
bool HxConsoleForm::execute(const QString& statement, bool direct)
{
    HxConArgs args;
    args.parse(statement);
    const QString word = args.command();
    // For doc, the word asked about is saved as the name now, because substitution below may
    // replace the argument with the symbol's body. cmd_doc reads this name instead of the
    // argument.
    args.setName(word == QLatin1String("doc") ? args.arg(1, QStringLiteral("0")).toString() : word);
    // def and undef must receive the symbol's name itself. With substitution, redefining an
    // existing symbol would see its old body in place of the name.
    if (word != QLatin1String("def") && word != QLatin1String("undef")) {
        const auto symbol = m_userSymbols.constFind(word);
        if (symbol != m_userSymbols.constEnd() && !symbol->parameters.isEmpty()) {
            // size() counts the command word as well, hence the minus one. Surplus arguments pass
            // this test and are then dropped, since the expanded body replaces the whole
            // statement.
            if (args.size() - 1 < symbol->parameters.size()) {
                print(word);
                print(" - error, argument count miss match\n");
                return false;
            }
            QString body = symbol->body;
            for (int i = 0; i < symbol->parameters.size(); ++i) {
                const QString& parameter = symbol->parameters.at(i);
                const QString value = args.arg(i + 1);
                // Judged before replacing: each parameter can multiply the text.
                const qint64 grown = qint64(body.size()) + qint64(body.count(parameter)) *
                                                               (value.size() - parameter.size());
                // For the body "play X X" with X given as "60", the length goes from 8 to 8 + 2 *
                // (2 - 1) = 10. The sum is 64-bit so that a large count times a long value cannot
                // overflow before it is compared.
                if (grown > maxExpansionLength) {
                    printExpansionTooLarge(word);
                    return false;
                }
                body.replace(parameter, value);
            }
            args.setArguments({});
            args.parse(body);
            if (args.size() > maxArguments) {
                printExpansionTooLarge(word);
                return false;
            }
        }
        // Rebuilt for each statement, so a def or undef that has already run takes effect on the
        // next one.
        QMap<QString, QString> bodies;
        for (const HxConSymbol& s : qAsConst(m_userSymbols)) {
            bodies.insert(s.name, s.body);
        }
        QStringList unresolved;
        // Read-only symbols are resolved first, and user bodies are applied to the result. If the
        // first call fails the second is skipped, so the list holds the words from the stage that
        // failed.
        if (!substituteSymbols(args, m_readOnlySymbols, &unresolved) ||
            !substituteSymbols(args, bodies, &unresolved)) {
            print("error, symbols do not resolve: ");
            print(unresolved.join(QLatin1Char(' ')));
            print("\n");
            return false;
        }
    }
    // A blank statement also ends here, since no command is found for it; it is answered with a
    // bare newline instead of "huh?".
    if (!dispatch(args, direct)) {
        print(args.command().isEmpty() ? "\n" : "huh?\n");
        return false;
    }
    return true;
}

// Replaces whole arguments that match a symbol name, then joins and parses the line again so that
// a body of several words becomes several arguments. This repeats until a pass changes nothing.
// args is updated in place, and it may be left partly expanded when false is returned.
bool HxConsoleForm::substituteSymbols(HxConArgs& args, const QMap<QString, QString>& map,
                                      QStringList* unresolved)
{
    if (map.isEmpty() || args.isEmpty()) {
        return true;
    }
    QString remembered;
    for (int pass = 0;; ++pass) {
        QVariantList arguments = args.arguments();
        QStringList replaced;
        for (QVariant& a : arguments) {
            const auto it = map.constFind(a.toString());
            // Skipping the body inserted last lets a symbol defined as itself come to rest: x is
            // replaced by x once, and the next pass finds nothing to do. Two symbols that name
            // each other keep alternating and are stopped by the pass limit.
            if (it != map.constEnd() && it.value() != remembered) {
                replaced.append(a.toString());
                a = it.value();
                remembered = it.value();
            }
        }
        if (replaced.isEmpty()) {
            return true;
        }
        args.setArguments(arguments);
        const QString joined = args.join();
        // Checked before parsing, so an overlong line is never split into arguments.
        if (joined.size() > maxExpansionLength) {
            if (unresolved) {
                replaced.removeDuplicates();
                *unresolved = replaced;
            }
            return false;
        }
        HxConArgs fresh;
        fresh.parse(joined);
        // The name set by execute must survive the swap to the new object, or cmd_doc would lose
        // the word it was asked about.
        fresh.setName(args.name());
        args = fresh;
        // pass starts at 0, so with a limit of 4 the fourth pass that still replaces something
        // fails at pass 3.
        if (pass + 1 >= maxSubstitutionPasses || args.size() > maxArguments) {
            if (unresolved) {
                replaced.removeDuplicates();
                *unresolved = replaced;
            }
            return false;
        }
    }
}

void HxConsoleForm::printExpansionTooLarge(const QString& word)
{
    print(word);
    print(QStringLiteral(" - error, expands to more than %1 arguments or %2 characters\n")
              .arg(maxArguments)
              .arg(maxExpansionLength));
}

// Chooses a table entry by command word and argument count and invokes its slot by name. False
// covers an unknown word, an entry that cannot be called and a failed invocation.
bool HxConsoleForm::dispatch(HxConArgs& args, bool direct)
{
    // One word can have several entries that differ in argCount. Qt returns the values of one key
    // newest first, so the latest registration is the default choice.
    const QList<HxConCommand> entries = m_commandTable.values(args.command());
    if (entries.isEmpty()) {
        return false;
    }
    HxConCommand entry = entries.first();
    const int following = args.size() - 1;
    // Looks for a better entry when the default does not fit. If the default has argCount 0 and
    // one argument follows, size() is 2, and an entry with argCount 1 matches because 1 + 1 = 2.
    // Without a match the default stays.
    if ((entry.argCount == 0 && following > 0) || (entry.argCount == 1 && following == 0)) {
        for (const HxConCommand& e : entries) {
            if (e.argCount + 1 == args.size()) {
                entry = e;
                break;
            }
        }
    }
    args.setNamed(QStringLiteral("doc"), entry.help);
    // Just two slot shapes can be invoked below: without parameters for 0, and with the whole
    // HxConArgs for 1. The 1 therefore does not limit how many words the user may type.
    if (!entry.target || (entry.argCount != 0 && entry.argCount != 1)) {
        return false;
    }
    // A direct call finishes before invokeMethod returns. A queued one runs later from the event
    // loop on a copy of args, which requires HxConArgs to be known to Qt's meta-type system.
    const Qt::ConnectionType type = direct ? Qt::DirectConnection : Qt::QueuedConnection;
    if (entry.argCount == 1) {
        return QMetaObject::invokeMethod(entry.target, entry.slot.constData(), type,
                                         Q_ARG(HxConArgs, args));
    }
    return QMetaObject::invokeMethod(entry.target, entry.slot.constData(), type);
}

// Checks a minimum, not an exact count: with n = 1, a command followed by two words has size 3 and
// passes, as 3 - 1 >= 1.
bool HxConsoleForm::checkArgCount(const HxConArgs& args, int n)
{
    if (args.size() == 2 && args.arg(1) == QLatin1String("help")) {
        print("help");
    }
    if (args.size() - 1 >= n) {
        return true;
    }
    print("invalid arg count < ");
    print(n);
    print(" \n");
    return false;
}

// Puts blanks around each bracket and quote so that it becomes a token of its own. "def f[x y]
// note x" gives def, f, [, x, y, ], note, x. Runs of blanks leave no empty tokens.
QStringList HxConsoleForm::tokenizeDefinition(const QString& line)
{
    QString spaced;
    for (const QChar c : line) {
        if (QStringLiteral("[](){}\"'").contains(c)) {
            spaced += QLatin1Char(' ') + c + QLatin1Char(' ');
        } else {
            spaced += c;
        }
    }
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Reads def, a name, an optional quoted doc text, an optional parameter list in square brackets,
// then the body, in that order. From def f "plays" [x] note x come the name f, doc "plays",
// parameter x and body "note x". Too few tokens give an empty symbol without an error text; a
// malformed part sets one.
HxConSymbol HxConsoleForm::parseDefinition(const QString& line, QString* error)
{
    const QStringList t = tokenizeDefinition(line);
    if (t.size() < 3 || t.at(0) != QLatin1String("def")) {
        return {};
    }
    const auto fail = [error](const char* text) {
        if (error) {
            *error = QLatin1String(text);
        }
        return HxConSymbol();
    };
    HxConSymbol s;
    s.name = t.at(1);
    int i = 2;
    if (t.at(i) == QLatin1String("\"")) {
        int j = i + 1;
        QStringList doc;
        while (j < t.size() && t.at(j) != QLatin1String("\"")) {
            doc.append(t.at(j++));
        }
        // One test catches two mistakes. Without a closing quote j equals the size and the
        // difference is 0; with nothing after the quote it is 1. Passing it also makes the next
        // t.at(i) valid.
        if (t.size() - j < 2) {
            return fail("error in expression");
        }
        s.doc = doc.join(QLatin1Char(' '));
        i = j + 1;
    }
    if (t.at(i) == QLatin1String("[")) {
        int j = i + 1;
        while (j < t.size() && t.at(j) != QLatin1String("]")) {
            if (t.at(j) == QLatin1String("[")) {
                return fail("misplaced '[' found, expected token or ']'");
            }
            s.parameters.append(t.at(j++));
        }
        // The same test as for the quotes: it needs a closing bracket and at least one body token
        // after it.
        if (t.size() - j < 2) {
            return fail("error in expression");
        }
        i = j + 1;
    }
    s.body = t.mid(i).join(QLatin1Char(' '));
    return s;
}

void HxConsoleForm::cmd_def(HxConArgs args)
{
    // def with just a name removes that symbol.
    if (args.size() == 2) {
        cmd_undef(args);
        return;
    }
    QString error;
    const HxConSymbol s = parseDefinition(args.toLine(), &error);
    if (!error.isEmpty()) {
        print(error);
        print("\n");
        return;
    }
    // Tested before the insert, so a read-only name never enters the user table by this route.
    if (m_readOnlySymbols.contains(s.name)) {
        print("can not redefined symbol: ");
        print(s.name);
        print("\n");
        return;
    }
    m_userSymbols.insert(s.name, s);
}

void HxConsoleForm::cmd_undef(HxConArgs args)
{
    const QString name = args.arg(1);
    if (m_readOnlySymbols.contains(name)) {
        print("immutable, can not undef: ");
        print(name);
        print("\n");
        return;
    }
    m_userSymbols.remove(name);
}

void HxConsoleForm::cmd_doc(HxConArgs args)
{
    if (args.size() == 1) {
        return;
    }
    // The name comes from execute, not from the argument, which may have been substituted by now.
    // A user symbol is looked up before a command of the same name.
    const QString name = args.name();
    QString text;
    const auto symbol = m_userSymbols.constFind(name);
    if (symbol != m_userSymbols.constEnd()) {
        text = symbol->doc;
    } else if (m_commandTable.contains(name)) {
        text = m_commandTable.value(name).help;
    } else {
        text = QStringLiteral("readonly symbol");
    }
    args.setNamed(QStringLiteral("doc"), text);
    print(name);
    print(" : ");
    print(text);
    print("\n");
}

void HxConsoleForm::cmd_lsDef(HxConArgs)
{
    print("\n");
    print(" SYMBOL NAME __________________ | DEFINITION__________________\n\n");
    const auto row = [this](const QString& name, const QString& definition) {
        // leftJustified pads but does not cut, so a name longer than 30 characters stays whole and
        // pushes its definition to the right.
        print(name.trimmed().leftJustified(30, QLatin1Char('.')));
        print((QStringLiteral(" | ") + definition).leftJustified(30));
        print("\n");
    };
    for (const HxConSymbol& s : qAsConst(m_userSymbols)) {
        row(s.name, s.body);
    }
    for (auto it = m_readOnlySymbols.constBegin(); it != m_readOnlySymbols.constEnd(); ++it) {
        row(it.key(), it.value());
    }
}

void HxConsoleForm::cmd_help(HxConArgs args)
{
    // The pattern is searched for anywhere in the name, so "de" also lists undef. The default "."
    // matches any name that is not empty.
    const QRegularExpression filter(args.arg(1, QStringLiteral(".")).toString());
    QList<QPair<QString, HxConCommand>> entries;
    for (auto it = m_commandTable.constBegin(); it != m_commandTable.constEnd(); ++it) {
        if (filter.match(it.key()).hasMatch()) {
            entries.append({it.key(), it.value()});
        }
    }
    if (m_htmlMode) {
        helpAsHtml(entries);
    } else {
        helpAsText(entries);
    }
}

void HxConsoleForm::helpAsHtml(const QList<QPair<QString, HxConCommand>>& entries)
{
    QString html =
        QStringLiteral("<table border='0' cellspacing='0' cellpadding='0' bgcolor='%1' >")
            .arg(QLatin1String("#FFFFFF"));
    html += QStringLiteral("<tr bgcolor='%1'>").arg(QLatin1String("#909090"));
    html += QLatin1String("<td><b>Command</b></td><td><b>Help String</b></td></tr>");
    for (const auto& e : entries) {
        // The help text is escaped so that characters such as "<" and "&" appear as written
        // instead of being read as markup.
        html += QLatin1String("<tr><td>") + e.first.trimmed() + QLatin1String("</td><td>") +
                e.second.help.toHtmlEscaped() + QLatin1String("</td></tr>");
    }
    html += QLatin1String("</table>\n");
    print(html);
}

void HxConsoleForm::helpAsText(const QList<QPair<QString, HxConCommand>>& entries)
{
    print(QStringLiteral("Command ").leftJustified(20));
    print(QStringLiteral(" | Help Text").leftJustified(20));
    print("\n");
    print("-------------------- | ----------------------------\n");
    for (const auto& e : entries) {
        print(e.first.trimmed().leftJustified(20, QLatin1Char('.')));
        print((QStringLiteral(" | ") + e.second.help).leftJustified(20));
        print("\n");
    }
}
