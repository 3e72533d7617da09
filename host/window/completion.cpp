/*
 * Collects the names Tab completion offers: every command name the session's command stack
 * reports, then, only when a document is current, that document's defined function names and each
 * LISP symbol bound to a function, with repeats dropped.
 */
#include "completion.h"

#include "lisp/interp.h"
#include "runtime/command_stack.h"
#include "runtime/documents.h"
#include "runtime/session_impl.h"

namespace arxhost::window {

QStringList completionNames(SessionImpl& session) {
    QStringList names;
    for (const std::string& name : session.commands->commandNames())
        names << QString::fromStdString(name);
    DocumentImpl* doc = session.docs->current();
    if (!doc) return names;
    for (const std::string& name : doc->functions().names()) names << QString::fromStdString(name);
    doc->lisp().interp().symbols().forEach([&](const lisp::SymObj* sym) {
        if (!sym->value.isFunction()) return;
        const QString name = QString::fromStdString(sym->name);
        names << (name.startsWith("C:") ? name.mid(2) : name);
    });
    names.removeDuplicates();
    return names;
}

}  // namespace arxhost::window
