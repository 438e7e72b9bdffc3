// The tray: menu entries, the menu, the icon and their events. Handles are
// given out at once; the Qt objects are made on the main thread.
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "shell/qt/main_thread.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/tray_tooltip.h"

namespace wempo {
namespace {

// Menu texts carry no accelerator: a literal '&' stays a character.
QString plain_text(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void QtShell::add_to_menu(QMenu* menu, EntryHandle child) {
    auto it = entries_.find(child);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    if (e.kind == Entry::Kind::Submenu && e.menu)
        menu->addMenu(e.menu);
    else if (e.action)
        menu->addAction(e.action);
}

Created QtShell::create_menu_item(const std::string& id, const std::string& text, bool enabled) {
    const EntryHandle handle = next_handle();
    run_on(this, [this, handle, id, text, enabled] {
        auto* action = new QAction(plain_text(text), this);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { on_menu_choice(id); });
        Entry e;
        e.kind = Entry::Kind::Item;
        e.action = action;
        entries_[handle] = e;
    });
    return {handle, {}};
}

Created QtShell::create_submenu(const std::string& text, bool enabled,
                                const std::vector<EntryHandle>& children) {
    const EntryHandle handle = next_handle();
    run_on(this, [this, handle, text, enabled, children] {
        auto* menu = new QMenu(plain_text(text));
        menu->setEnabled(enabled);
        for (EntryHandle child : children) add_to_menu(menu, child);
        Entry e;
        e.kind = Entry::Kind::Submenu;
        e.menu = menu;
        e.action = menu->menuAction();
        entries_[handle] = e;
    });
    return {handle, {}};
}

Created QtShell::create_menu_separator() {
    const EntryHandle handle = next_handle();
    run_on(this, [this, handle] {
        auto* action = new QAction(this);
        action->setSeparator(true);
        Entry e;
        e.kind = Entry::Kind::Separator;
        e.action = action;
        entries_[handle] = e;
    });
    return {handle, {}};
}

Created QtShell::create_tray_menu(const std::vector<EntryHandle>& children) {
    const EntryHandle handle = next_handle();
    run_on(this, [this, handle, children] {
        auto* menu = new QMenu();
        for (EntryHandle child : children) add_to_menu(menu, child);
        Entry e;
        e.kind = Entry::Kind::Menu;
        e.menu = menu;
        entries_[handle] = e;
    });
    return {handle, {}};
}

Created QtShell::create_tray_icon(const TrayIconSettings& settings) {
    const EntryHandle handle = next_handle();
    run_on(this, [this, handle, settings] {
        // Without a tray on this desktop the icon is made all the same and
        // simply stays invisible; that never stops the program.
        const TooltipForm tooltip_form = tray_tooltip_form();
        auto* tray = new QSystemTrayIcon(this);
        if (auto it = entries_.find(settings.menu); it != entries_.end() && it->second.menu)
            tray->setContextMenu(it->second.menu);
        tray->setToolTip(tooltip_in_form(settings.tooltip, tooltip_form));
        if (settings.use_default_icon && !default_icon_.isNull()) tray->setIcon(default_icon_);
        connect(
            tray, &QSystemTrayIcon::activated, this,
            [this, handle](QSystemTrayIcon::ActivationReason reason) {
                auto it = entries_.find(handle);
                if (it == entries_.end() || !it->second.settings.on_icon_event) return;
                TrayIconEvent event;
                switch (reason) {
                    case QSystemTrayIcon::Trigger:
                        event = {TrayIconEvent::Kind::Click, TrayMouseButton::Left, TrayButtonState::Up};
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        event = {TrayIconEvent::Kind::DoubleClick, TrayMouseButton::Left,
                                 TrayButtonState::Up};
                        break;
                    case QSystemTrayIcon::MiddleClick:
                        event = {TrayIconEvent::Kind::Click, TrayMouseButton::Middle, TrayButtonState::Up};
                        break;
                    default:
                        return;  // the context menu is Qt's own business
                }
                auto handler = it->second.settings.on_icon_event;
                handler(event);
            });
        Entry e;
        e.kind = Entry::Kind::TrayIcon;
        e.tray = tray;
        e.settings = settings;
        e.tooltip_form = tooltip_form;
        entries_[handle] = e;
        // Shown on the next turn of the event loop: registering with the
        // desktop's tray waits on the session bus, and a window shown in
        // the same start-up step should not wait for it.
        QTimer::singleShot(0, tray, [tray] { tray->show(); });
    });
    return {handle, {}};
}

void QtShell::on_menu_choice(const std::string& id) {
    std::vector<std::function<void(const std::string&)>> handlers;
    for (auto& [handle, e] : entries_) {
        if (e.kind == Entry::Kind::TrayIcon && e.settings.on_menu_event)
            handlers.push_back(e.settings.on_menu_event);
    }
    for (auto& handler : handlers) handler(id);
}

void QtShell::release_entry(EntryHandle handle) {
    run_on(this, [this, handle] {
        auto it = entries_.find(handle);
        if (it == entries_.end()) return;
        Entry e = it->second;
        entries_.erase(it);
        {
            std::lock_guard<std::mutex> lock(shown_texts_mutex_);
            shown_texts_.erase(handle);
        }
        if (e.tray) {
            e.tray->hide();
            e.tray->deleteLater();
        }
        if (e.menu)
            e.menu->deleteLater();
        else if (e.action)
            e.action->deleteLater();
    });
}

bool QtShell::already_shown(EntryHandle entry, const std::string& text) {
    std::lock_guard<std::mutex> lock(shown_texts_mutex_);
    auto it = shown_texts_.find(entry);
    return it != shown_texts_.end() && it->second == text;
}

void QtShell::remember_shown(EntryHandle entry, const std::string& text) {
    std::lock_guard<std::mutex> lock(shown_texts_mutex_);
    shown_texts_[entry] = text;
}

std::string QtShell::set_menu_item_text(EntryHandle item, const std::string& text) {
    if (!on_thread_of(this)) {
        if (already_shown(item, text)) return {};
        // A caller on another thread waits for the change (it holds no lock
        // then), so its texts can never land after a newer refresh.
        std::string error;
        run_on_and_wait(this, [this, item, &text, &error] { error = set_menu_item_text(item, text); });
        return error;
    }
    auto it = entries_.find(item);
    if (it == entries_.end() || !it->second.action) return "no such menu item";
    it->second.action->setText(plain_text(text));
    remember_shown(item, text);
    return {};
}

std::string QtShell::set_tray_tooltip(EntryHandle tray, const std::string& text) {
    if (!on_thread_of(this)) {
        if (already_shown(tray, text)) return {};
        // A caller on another thread waits for the change (it holds no lock
        // then), so its texts can never land after a newer refresh.
        std::string error;
        run_on_and_wait(this, [this, tray, &text, &error] { error = set_tray_tooltip(tray, text); });
        return error;
    }
    auto it = entries_.find(tray);
    if (it == entries_.end() || !it->second.tray) return "no such tray icon";
    // The tray host hears of every change: the same text again is not one.
    const QString tip = tooltip_in_form(text, it->second.tooltip_form);
    if (it->second.tray->toolTip() != tip) it->second.tray->setToolTip(tip);
    remember_shown(tray, text);
    return {};
}

}  // namespace wempo
