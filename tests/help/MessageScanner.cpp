/*
 * Finds the calls that show a message and works out which fixed words each can show, by pattern
 * matching on source text without comments. The constructor splits each file into function bodies
 * and then indexes constants and functions by name. Calls takes the sites DirectSites finds and
 * hands them to Scan, which evaluates their argument ranges and, where the text is a parameter,
 * scans the callers instead. Evaluation goes back and forth between Evaluate, Name, WrittenBy,
 * AssignedTo and Definitions, with a depth count to end circular references. Definitions and sites
 * point into the list of files, which must not change once indexed.
 */
#include "MessageScanner.h"

#include <QRegularExpression>
#include <QSet>
#include <map>

namespace quarvelta::help {

namespace {

// Functions that hand their argument to a message although it has fixed words of its own beside
// it, or keep it for a message shown elsewhere (a program transfer's reason for ending), with the
// index of the message argument.
struct HelperSink {
    const char* name;
    // Counted from 0, so End's message is its second argument and UsageError's is its first.
    int argument;
};
constexpr HelperSink kHelperSinks[] = {{"UsageError", 0}, {"End", 1}};

// Names that wrap or convert a text without adding words.
const QSet<QString> kWrappers = {
    QStringLiteral("QStringLiteral"), QStringLiteral("QString"),
    QStringLiteral("fromLatin1"),     QStringLiteral("fromUtf8"),
    QStringLiteral("QLatin1String"),  QStringLiteral("tr"),
    QStringLiteral("qPrintable"),     QStringLiteral("QLatin1StringView")};
// Tokenize reports these as identifiers; without this list Evaluate would take `true` or `const`
// for a variable that is shown.
const QSet<QString> kKeywords = {QStringLiteral("true"),    QStringLiteral("false"),
                                 QStringLiteral("nullptr"), QStringLiteral("const"),
                                 QStringLiteral("auto"),    QStringLiteral("return")};

// Such a piece counts as a fragment but not as fixed words. In `quarvelta: %s` the only piece is
// `quarvelta:`, so the value behind %s is still traced.
bool IsProgramPrefix(const QString& fragment) {
    static const QRegularExpression prefix(QStringLiteral("^quarvelta(-cli)?:( note:)?$"));
    return prefix.match(fragment).hasMatch();
}

struct Function {
    qsizetype start = 0; // just after '{'
    qsizetype end = 0;   // at '}'
    QString name;
    QString qualifier; // "Class::" of a member defined outside its class
    // The three lists run in parallel: index i describes the same parameter in each, and a call's
    // argument index is used on them directly.
    QStringList params;
    QList<bool> textParams; // whether each parameter is a text (QString or char string)
    QList<bool> outParams;  // whether each parameter is a QString the function writes
    bool returnsText = false;
};

struct File {
    QString path;
    QString code; // comments blanked
    std::vector<Function> functions;

    int LineAt(qsizetype pos) const { return int(code.left(pos).count(u'\n')) + 1; }
    // The listed bodies are outermost ones and do not overlap, so the first hit is the only one.
    // Returns null between functions, and for a position in a function's head.
    const Function* Enclosing(qsizetype pos) const {
        for (const Function& f : functions)
            if (f.start <= pos && pos < f.end)
                return &f;
        return nullptr;
    }
};

// Reads a function's name, parameters and whether it returns a QString from the text before
// its body; false when the text is not a function head.
bool ReadHead(const QString& head, Function& f) {
    // A head has to end in a parameter list with optional qualifiers or a trailing return type,
    // which rules out the text before a namespace, class or enum brace.
    static const QRegularExpression tail(
        QStringLiteral("\\)\\s*(?:(?:const|noexcept|override|final)\\s*)*(?:->[^;{}]*)?$"));
    // Control statements also end in a closing bracket and are told apart by their first word.
    static const QRegularExpression control(
        QStringLiteral("^\\s*(?:else\\s+)?(?:if|for|while|switch|catch|do)\\b"));
    static const QRegularExpression name(QStringLiteral("((?:\\w+::)*)(~?\\w+)\\s*\\($"));
    if (!tail.match(head).hasMatch() || control.match(head).hasMatch())
        return false;
    const qsizetype open = head.indexOf(u'(');
    if (open < 0)
        return false;
    const auto m = name.match(head.left(open + 1));
    if (!m.hasMatch())
        return false;
    f.name = m.captured(2);
    f.qualifier = m.captured(1);
    // The type must stand directly before the name, so a function returning `const QString&` is
    // not counted as returning text.
    f.returnsText = QRegularExpression(QStringLiteral("\\b(?:QString|std::optional<QString>)\\s*$"))
                        .match(head.left(m.capturedStart()))
                        .hasMatch();
    for (const auto& [b, e] : Arguments(head, open)) {
        QString param = head.mid(b, e - b);
        // The default value is cut off first, or its last word would be taken for the parameter's
        // name.
        param = param.left(param.indexOf(u'=') < 0 ? param.size() : param.indexOf(u'='));
        static const QRegularExpression last(QStringLiteral("(\\w+)\\s*(?:\\[\\s*\\])?\\s*$"));
        // A parameter without a readable name still adds an empty entry, which keeps the indexes
        // of the three lists in step.
        f.params << last.match(param).captured(1);
        f.textParams << (param.contains(QLatin1String("QString")) ||
                         param.contains(QLatin1String("char")));
        // `QString* error` and `QString& out` count as written by the function; `const QString&
        // name` does not.
        f.outParams << (param.contains(QLatin1String("QString")) &&
                        !param.contains(QLatin1String("const")) &&
                        (param.contains(u'&') || param.contains(u'*')));
    }
    return true;
}

// The outermost function bodies of a file (lambdas inside them belong to them).
std::vector<Function> FindFunctions(const QString& s) {
    std::vector<Function> out;
    struct Open {
        qsizetype pos;
        bool function;
        Function f;
    };
    // Holds the braces open at the current position, innermost last, each with the head read for
    // it if it began a function.
    std::vector<Open> stack;
    // Just after the last `;`, `{` or `}`. The text from here to the next `{` is what may be a
    // function head: in `int x; void F() {` it is ` void F() `.
    qsizetype boundary = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            // Braces inside a literal must not change the stack. The minus one makes up for the
            // loop's own increment.
            i = SkipBracket(s, i) - 1;
        } else if (c == u'{') {
            // Inside a function no head is read, so blocks and lambdas stay part of the outer
            // body.
            const bool inFunction =
                std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.function; });
            Open o{i, false, {}};
            if (!inFunction)
                o.function = ReadHead(s.mid(boundary, i - boundary), o.f);
            stack.push_back(o);
            boundary = i + 1;
        } else if (c == u'}') {
            if (!stack.empty()) {
                Open o = stack.back();
                stack.pop_back();
                // A function is recorded when its brace closes, since only then is the end known;
                // a body that never closes is not listed.
                if (o.function) {
                    o.f.start = o.pos + 1;
                    o.f.end = i;
                    out.push_back(o.f);
                }
            }
            boundary = i + 1;
        } else if (c == u';') {
            boundary = i + 1;
        }
    }
    return out;
}

// A half-open range in file->code: the body of a function, or the initialiser of a constant.
struct Definition {
    const File* file;
    qsizetype start;
    qsizetype end;
};

// What evaluating an expression has found so far. The flag fixed steers the rest: once there are
// fixed words, variables beside them are values and need no tracing, while an expression without
// any must be followed to its source, forwarded to the callers or reported as untraced.
struct Value {
    std::vector<Fragment> fragments;
    bool fixed = false;
    QStringList forwarded;   // parameters of the enclosing function it consists of
    QStringList untraced;    // inner texts (descriptions) without fixed words
    bool values = false;     // it shows something (a variable) beside its fixed words
    QStringList mustForward; // parameters that are a whole inner text (a description)

    // Flags are joined with or, lists are appended with duplicates kept, so merging several
    // possible sources of a text gives the union of their words.
    void Add(const Value& v) {
        fragments.insert(fragments.end(), v.fragments.begin(), v.fragments.end());
        fixed = fixed || v.fixed;
        forwarded += v.forwarded;
        untraced += v.untraced;
        values = values || v.values;
        mustForward += v.mustForward;
    }
    void AddText(const QString& text, const QString& from) {
        for (const QString& f : SplitFragments(text)) {
            fragments.push_back({f, from});
            fixed = fixed || !IsProgramPrefix(f);
        }
    }
};

// Scan does not follow a parameter out of a function with one of these names, because DirectSites
// already collects the calls made to them through `.` or `->`.
const QStringList kPromptSinks = {QStringLiteral("Tell"), QStringLiteral("Ask"),
                                  QStringLiteral("AskWithExtras"), QStringLiteral("Input"),
                                  QStringLiteral("InputSecret")};

} // namespace

// The indexes are filled once by the constructor and only read afterwards. They are multimaps
// because several files may define the same name, and overloads share one.
struct MessageScanner::Impl {
    std::vector<File> files;
    std::multimap<QString, Definition> constants;
    std::multimap<QString, Definition> textFunctions;
    // Members defined outside their class are entered twice, as `Name` and as `Class::Name`, so a
    // lookup can be narrowed to one class. textFunctions has the plain name only, and just for
    // functions returning text.
    std::multimap<QString, Definition> allFunctions;

    // Where the texts of a call go: its file, position and the argument ranges holding text.
    struct Site {
        const File* file;
        qsizetype pos;
        QString sink;
        std::vector<std::pair<qsizetype, qsizetype>> arguments;
    };

    std::vector<Definition> Lookup(const std::multimap<QString, Definition>& map,
                                   const QString& name, const File* from) const {
        // The file's own definition, else one in a header, else any.
        std::vector<Definition> own, headers, all;
        for (auto [it, end] = map.equal_range(name); it != end; ++it) {
            all.push_back(it->second);
            if (it->second.file == from)
                own.push_back(it->second);
            if (it->second.file->path.endsWith(QLatin1String(".h")))
                headers.push_back(it->second);
        }
        // All matches of the preferred group are returned, so overloads in one file contribute
        // their texts together. With from null there is no own group.
        return !own.empty() ? own : !headers.empty() ? headers : all;
    }

    // Resolves a decimal number or a bare name that leads to one: with `kA = kB` and `kB = 7`, the
    // first step reads `kB` and the second returns 7. `kB + 1` gives nullopt, and the depth limit
    // ends a circle of names.
    std::optional<long> IntConstant(const QString& name, const File* from, int depth = 0) const {
        for (const Definition& d : Lookup(constants, name, from)) {
            const QString init = d.file->code.mid(d.start, d.end - d.start).trimmed();
            bool ok = false;
            const long n = init.toLong(&ok);
            if (ok)
                return n;
            if (depth < 4 && QRegularExpression(QStringLiteral("^\\w+$")).match(init).hasMatch())
                return IntConstant(init, d.file, depth + 1);
        }
        return std::nullopt;
    }

    Value Definitions(const std::vector<Definition>& defs, const QString& name, int depth) const {
        Value v;
        for (const Definition& d : defs) {
            // Without an enclosing function, local variables are not followed, and the arguments
            // of functions that do not return text are read for words too.
            Value one = Evaluate(*d.file, d.start, d.end, nullptr, false, depth + 1);
            // Words written in the definition are labelled with its name, so a report can say
            // where they come from; labels set deeper down stay.
            for (Fragment& f : one.fragments)
                if (f.from == u"literal")
                    f.from = name;
            one.forwarded.clear();
            v.Add(one);
        }
        return v;
    }

    // What a bare name in an expression stands for, seen from the enclosing function fn.
    Value Name(const File& file, qsizetype pos, const QString& name, const Function* fn,
               bool follow, int depth) const {
        if (const auto defs = Lookup(constants, name, &file); !defs.empty())
            return Definitions(defs, name, depth);
        Value v;
        v.values = true;
        // The limit is needed: in `text = text + more` the right-hand name finds the same
        // assignment again.
        if (!fn || !follow || depth > 6)
            return v;
        // What the function assigns to it before this point.
        const QRegularExpression assign(
            QStringLiteral("(?<![\\w.>])%1\\s*\\+?=(?!=)").arg(QRegularExpression::escape(name)));
        const QString& s = file.code;
        // Takes in each assignment from the start of the body up to the use, whatever branch it is
        // in, so the result is the union of the texts the variable may hold. The pattern leaves
        // out comparisons and members such as `other.text`.
        for (auto it = assign.globalMatch(s.left(pos), fn->start); it.hasNext();) {
            const auto m = it.next();
            v.Add(Evaluate(file, m.capturedEnd(), ExpressionEnd(s, m.capturedEnd(), false), fn,
                           true, depth + 1));
        }
        if (!v.fixed)
            v.Add(WrittenBy(file, pos, name, fn, depth));
        // Only when neither assignments nor called functions gave fixed words is a text parameter
        // passed on for the callers to resolve.
        if (const qsizetype i = fn->params.indexOf(name); !v.fixed && i >= 0 && fn->textParams[i])
            v.forwarded << name;
        return v;
    }

    // The texts of the functions called before pos that write the variable through a parameter
    // (`Read(path, &error)`).
    Value WrittenBy(const File& file, qsizetype pos, const QString& name, const Function* fn,
                    int depth) const {
        Value v;
        if (depth > 6)
            return v;
        static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
        const QString& s = file.code;
        for (auto it = call.globalMatch(s.left(pos), fn->start); it.hasNext();) {
            const auto m = it.next();
            const auto args = Arguments(s, m.capturedEnd() - 1);
            for (size_t a = 0; a < args.size(); ++a) {
                // The whole argument must be the variable or its address; `name + x` cannot be
                // written to and is passed over.
                const QString arg = s.mid(args[a].first, args[a].second - args[a].first).trimmed();
                if (arg != name && arg != u'&' + name)
                    continue;
                for (const Definition& d : Lookup(allFunctions, m.captured(1), &file)) {
                    // The definition starts inside its own body, so this finds its Function record
                    // again. An empty body contains no position at all and gives null.
                    const Function* g = d.file->Enclosing(d.start);
                    if (g && qsizetype(a) < g->outParams.size() && g->outParams[qsizetype(a)])
                        v.Add(AssignedTo(*d.file, *g, g->params[qsizetype(a)], depth));
                }
            }
        }
        return v;
    }

    // What a function assigns to its parameter param (`*error = ...`).
    Value AssignedTo(const File& file, const Function& g, const QString& param, int depth) const {
        Value v;
        if (depth > 6)
            return v;
        const QRegularExpression assign(
            QStringLiteral("(?<![\\w.>])\\*?%1\\s*=(?!=)").arg(QRegularExpression::escape(param)));
        const QString& s = file.code;
        for (auto it = assign.globalMatch(s.left(g.end), g.start); it.hasNext();) {
            const auto m = it.next();
            v.Add(Evaluate(file, m.capturedEnd(), ExpressionEnd(s, m.capturedEnd(), false), &g,
                           true, depth + 1));
        }
        v.Add(WrittenBy(file, g.end, param, &g, depth + 1)); // handed on: `Failed(problem)`
        // The words are labelled with the function that assigns them, as in `Read()`, not with the
        // place that shows them.
        for (Fragment& f : v.fragments)
            if (f.from == u"literal")
                f.from = g.name + QStringLiteral("()");
        // These name parameters of g, which mean nothing in the function that called it.
        v.forwarded.clear();
        return v;
    }

    // Puts together the texts of an error message: the words of ErrorMessageText itself, the
    // number from the first argument and the description from the last.
    Value ErrorMessage(const File& file, qsizetype open, const Function* fn, int depth) const {
        const auto args = Arguments(file.code, open);
        Value v = Definitions(Lookup(textFunctions, QStringLiteral("ErrorMessageText"), &file),
                              QStringLiteral("ErrorMessageText"), depth);
        if (args.empty())
            return v;
        const QString number =
            file.code.mid(args[0].first, args[0].second - args[0].first).trimmed();
        bool ok = false;
        std::optional<long> n = number.toLong(&ok);
        if (!ok)
            n = IntConstant(number, &file);
        // The number is part of the words shown. For an argument `kA` with `kA = 12`, the fragment
        // is `Error Number = 12`, labelled `kA`; a number that cannot be resolved adds nothing.
        if (n)
            v.fragments.push_back({QStringLiteral("Error Number = %1").arg(*n), number});
        const auto [b, e] = args.back();
        const Value description = Evaluated(file, b, e, fn, depth + 1);
        v.Add(description);
        // The result is marked fixed below, and Scan ignores forwarded for a fixed text. The
        // description's parameters therefore go to mustForward, which Scan follows regardless, and
        // a description that is only a variable is noted as untraced here.
        v.forwarded.clear();
        if (!description.fixed && !description.forwarded.isEmpty())
            v.mustForward += description.forwarded;
        else if (!description.fixed && description.values)
            v.untraced << file.code.mid(b, e - b).simplified();
        v.fixed = true;
        return v;
    }

    // An expression's words; its local variables are followed only when it has none of its own
    // (a file name beside fixed words is a value, not a text).
    Value Evaluated(const File& file, qsizetype begin, qsizetype end, const Function* fn,
                    int depth) const {
        // For `"Cannot open " + path` the first pass finds fixed words and path is left alone. For
        // a lone `message` it finds none, and the second pass looks up what was assigned to it.
        const Value v = Evaluate(file, begin, end, fn, false, depth);
        return v.fixed ? v : Evaluate(file, begin, end, fn, true, depth);
    }

    Value Evaluate(const File& file, qsizetype begin, qsizetype end, const Function* fn,
                   bool follow, int depth) const {
        Value v;
        if (depth > 8)
            return v;
        const QString& s = file.code;
        // With begin as the base, token positions are positions in the file, as SkipBracket,
        // Arguments and the search for assignments need them.
        const std::vector<Token> t = Tokenize(s.mid(begin, end - begin), begin);
        for (size_t i = 0; i < t.size(); ++i) {
            const Token& k = t[i];
            const QString next = i + 1 < t.size() ? t[i + 1].text : QString();
            const QString prev = i > 0 ? t[i - 1].text : QString();
            if (k.kind == Kind::String) {
                QString text = k.text;
                // Adjacent literals are one string in C++ and are joined before splitting: `"No "
                // "file"` must give `No file`, not two pieces.
                while (i + 1 < t.size() && t[i + 1].kind == Kind::String)
                    text += t[++i].text;
                v.AddText(text, QStringLiteral("literal"));
                continue;
            }
            // In a chain such as `a.b` or `A::b` only the last name counts; the ones before it are
            // passed over.
            if (k.kind != Kind::Ident || next == u"::" || next == u"." || next == u"->" ||
                kKeywords.contains(k.text))
                continue;
            const bool member = prev == u"." || prev == u"->";
            if (next == u"(") {
                const qsizetype open = t[i + 1].pos;
                const qsizetype after = SkipBracket(s, open);
                // Moves past the tokens inside the call's brackets, so its arguments are not read
                // as part of the text.
                auto skip = [&] {
                    while (i + 1 < t.size() && t[i + 1].pos < after)
                        ++i;
                };
                if (member && k.text == u"arg") {
                    skip(); // the values of placeholders
                } else if (k.text == u"ErrorMessageText") {
                    v.Add(ErrorMessage(file, open, fn, depth));
                    skip();
                } else if (const auto defs = Lookup(textFunctions, k.text, &file);
                           !defs.empty() && !kWrappers.contains(k.text) && (fn || !member)) {
                    // (Inside a body, another object's text functions are its own business.)
                    v.Add(Definitions(defs, k.text + QStringLiteral("()"), depth));
                    skip();
                } else if (!kWrappers.contains(k.text) && fn) {
                    // Another function's arguments are its input, not the text shown; in a
                    // function's own body they are the texts it gives.
                    v.values = true;
                    skip();
                }
                // A wrapper such as qPrintable gets here without skipping, so the next turns read
                // its argument as if it stood alone.
                continue;
            }
            // A member of another object counts as a shown value but is not looked up, since a
            // local variable or constant of the same name would be something else.
            v.values = true;
            if (!member)
                v.Add(Name(file, k.pos, k.text, fn, follow, depth));
        }
        return v;
    }

    void Collect(const File& file) {
        for (const Function& f : file.functions) {
            allFunctions.insert({f.name, {&file, f.start, f.end}});
            if (!f.qualifier.isEmpty())
                allFunctions.insert({f.qualifier + f.name, {&file, f.start, f.end}});
            if (f.returnsText)
                textFunctions.insert({f.name, {&file, f.start, f.end}});
        }
        static const QRegularExpression constant(
            QStringLiteral("\\b(k[A-Z]\\w*)\\s*(?:\\[\\s*\\])?\\s*=(?!=)"));
        const QString& s = file.code;
        for (auto it = constant.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            // Goes back to the start of the declaration. Only one containing `const`, which
            // `constexpr` does too, is entered, so assignments to other variables are not taken
            // for constants.
            const qsizetype from =
                s.lastIndexOf(QRegularExpression(QStringLiteral("[;{}]")), m.capturedStart()) + 1;
            if (!s.mid(from, m.capturedStart() - from).contains(QLatin1String("const")))
                continue;
            constants.insert({m.captured(1),
                              {&file, m.capturedEnd(), ExpressionEnd(s, m.capturedEnd(), false)}});
        }
    }

    std::vector<Site> DirectSites(const File& file) const {
        std::vector<Site> sites;
        const QString& s = file.code;
        // Runs a pattern over the file and lets pick turn each match into the ranges that hold
        // text.
        auto add = [&](const QRegularExpression& re, const QString& sink, auto pick) {
            for (auto it = re.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                sites.push_back({&file, m.capturedStart(), sink, pick(m)});
            }
        };
        // Makes a pick function for the wanted argument indexes. It expects the match to end at
        // the opening bracket, and leaves out arguments the call does not have.
        auto arguments = [&](std::vector<int> wanted) {
            return [&s, wanted](const QRegularExpressionMatch& m) {
                const auto all = Arguments(s, m.capturedEnd() - 1);
                std::vector<std::pair<qsizetype, qsizetype>> out;
                for (int w : wanted)
                    if (size_t(w) < all.size())
                        out.push_back(all[size_t(w)]);
                return out;
            };
        };
        static const QRegularExpression prompt(
            QStringLiteral("(?:\\.|->)\\s*(?:Tell|Ask|AskWithExtras|Input|InputSecret)\\s*\\("));
        add(prompt, QStringLiteral("Prompts"), arguments({0, 1}));
        static const QRegularExpression panel(
            QStringLiteral("\\b(?:mPanels\\[0\\]|lblWaitDisplay)->setText\\s*\\("));
        add(panel, QStringLiteral("setText"), arguments({0}));
        // A window's entry fields carry the title of the message that refuses an entry.
        static const QRegularExpression refusalTitle(
            QStringLiteral("\\bEntryFieldOptions(?:\\s+\\w+)?\\s*\\("));
        // The pattern fits a constructor's declaration as well as a use, so headers are not
        // searched.
        if (!file.path.endsWith(QLatin1String(".h")))
            add(refusalTitle, QStringLiteral("EntryFieldOptions"), arguments({0}));
        static const QRegularExpression stream(QStringLiteral("\\b(?:Err\\(\\)|mErr)\\s*<<"));
        // The range runs from the first `<<` to the end of the statement, so the whole chain is
        // evaluated as one text.
        add(stream, QStringLiteral("stderr"), [&s](const QRegularExpressionMatch& m) {
            return std::vector<std::pair<qsizetype, qsizetype>>{
                {m.capturedEnd(), ExpressionEnd(s, m.capturedEnd(), false)}};
        });
        static const QRegularExpression print(QStringLiteral("\\bfprintf\\s*\\(\\s*stderr\\s*,"));
        // Commas do not end this range: it holds the format and its values up to the closing
        // bracket.
        add(print, QStringLiteral("stderr"), [&s](const QRegularExpressionMatch& m) {
            return std::vector<std::pair<qsizetype, qsizetype>>{
                {m.capturedEnd(), ExpressionEnd(s, m.capturedEnd(), false)}};
        });
        // CallsOf searches all files, so the sites in other files are dropped here; they are added
        // when their own file has its turn.
        for (const HelperSink& h : kHelperSinks)
            for (Site& site : CallsOf(QString::fromLatin1(h.name), h.argument, nullptr))
                if (site.file == &file)
                    sites.push_back(site);
        return sites;
    }

    // The calls of a function, with the argument at index as their text; calls in a file that
    // defines a function of that name of its own are another function's.
    std::vector<Site> CallsOf(const QString& name, int index, const File* definedIn) const {
        std::vector<Site> sites;
        const QRegularExpression re(QStringLiteral("\\b%1\\s*\\(").arg(name));
        for (const File& f : files) {
            if (definedIn && &f != definedIn &&
                std::any_of(f.functions.begin(), f.functions.end(),
                            [&](const Function& g) { return g.name == name; }))
                continue;
            for (auto it = re.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                if (!IsCall(f.code, m.capturedStart(), m.capturedEnd() - 1))
                    continue;
                const auto args = Arguments(f.code, m.capturedEnd() - 1);
                // A call that leaves the argument to its default is passed over. An index of -1
                // becomes a huge unsigned number and matches nothing.
                if (size_t(index) < args.size())
                    sites.push_back({&f, m.capturedStart(), name, {args[size_t(index)]}});
            }
        }
        return sites;
    }

    void Scan(const Site& site, std::vector<MessageCall>& out, QSet<QString>& followed) const {
        const File& file = *site.file;
        const Function* fn = file.Enclosing(site.pos);
        MessageCall call{file.path, file.LineAt(site.pos), site.sink, {}, {}};
        for (const auto& [b, e] : site.arguments) {
            const Value v = Evaluated(file, b, e, fn, 0);
            call.fragments.insert(call.fragments.end(), v.fragments.begin(), v.fragments.end());
            call.untraced += v.untraced;
            // Beside fixed words a parameter is only a value and is dropped, but a parameter that
            // is a whole description is followed in either case.
            const QStringList forwarded = (v.fixed ? QStringList() : v.forwarded) + v.mustForward;
            if (forwarded.isEmpty()) {
                // Neither words nor a parameter, yet something is shown: the argument is reported
                // as written. An empty literal shows nothing and is not reported.
                if (!v.fixed && v.values)
                    call.untraced << file.code.mid(b, e - b).simplified();
                continue;
            }
            // The text is the enclosing function's parameter: its callers give it.
            for (const QString& param : forwarded) {
                // fn is not null here, because parameters are forwarded only from inside a
                // function. The key lets each parameter be followed once, which also ends the
                // recursion between functions that pass a text to each other.
                const QString key = file.path + u':' + fn->name + u'#' + param;
                if (kPromptSinks.contains(fn->name) || followed.contains(key))
                    continue;
                followed.insert(key);
                const auto callers = CallsOf(fn->name, int(fn->params.indexOf(param)), &file);
                if (callers.empty())
                    call.untraced << file.code.mid(b, e - b).simplified();
                // The callers' messages are added to out before this one, each with its own file
                // and line.
                for (const Site& caller : callers)
                    Scan(caller, out, followed);
            }
        }
        const bool usage =
            !call.fragments.empty() &&
            call.fragments.front().text.startsWith(QLatin1String("usage:"), Qt::CaseInsensitive);
        if (!usage)
            out.push_back(call);
    }
};

MessageScanner::MessageScanner(std::vector<SourceText> sources) : d(std::make_unique<Impl>()) {
    // The pointers in the indexes are taken in the second loop, after the last file has been
    // added, so growing the list cannot leave them dangling. It also lets a lookup find
    // definitions in any file.
    d->files.reserve(sources.size());
    for (SourceText& s : sources) {
        // Comments are blanked before functions are sought, so a brace or quote in a comment
        // cannot upset the brace stack.
        File f{s.path, StripComments(s.text), {}};
        f.functions = FindFunctions(f.code);
        d->files.push_back(std::move(f));
    }
    for (const File& f : d->files)
        d->Collect(f);
}

// Defined here because destroying the unique_ptr needs the complete Impl.
MessageScanner::~MessageScanner() = default;

std::vector<MessageCall> MessageScanner::Calls() const {
    std::vector<MessageCall> out;
    // Shared by all sites, so a parameter that two messages show has its callers scanned once.
    QSet<QString> followed;
    for (const File& f : d->files)
        for (const Impl::Site& site : d->DirectSites(f))
            d->Scan(site, out, followed);
    return out;
}

std::optional<std::vector<Fragment>> MessageScanner::FragmentsOf(const QString& name,
                                                                 const QString& file) const {
    // Stays null for an unknown file; Lookup then prefers headers and falls back to any
    // definition.
    const File* from = nullptr;
    for (const File& f : d->files)
        if (f.path == file)
            from = &f;
    auto defs = d->Lookup(d->constants, name, from);
    // Uses all functions, not just those returning text, so a function that hands its words out
    // through a parameter or a struct can be named too, also as `Class::Name`.
    if (defs.empty())
        defs = d->Lookup(d->allFunctions, name, from);
    // An unknown name gives nullopt; a known one without words gives an empty list.
    if (defs.empty())
        return std::nullopt;
    return d->Definitions(defs, name, 0).fragments;
}

} // namespace quarvelta::help
