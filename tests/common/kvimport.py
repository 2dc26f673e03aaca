"""Steps of the import window ("Declaração" > "Importação") shared by the tmux tests that
drive it: the window opened, its items, the folder dialog and the pick list.

Import it beside kvtmux (tests/common on sys.path):
    import kvimport
"""
import time

from kvtmux import declaration_menu, leave, main_menu_shown, walk

WINDOW = "Buscar de programas da Dravenco"
PICK = "Seleção para a importação"


def box_text(screen):
    """The screen's text with the box borders taken out and every run of blanks and line
    breaks made one blank, so that a message reads whole wherever the box wraps it."""
    text = " ".join(line.replace("│", " ") for line in screen.splitlines())
    return " ".join(text.split())


def replace_field(tmux, text, name="kv"):
    """Ctrl+Y empties the field, the text is typed and Enter closes it."""
    tmux.send(name, "C-y")
    tmux.type(name, text)


def open_window(tmux, name="kv"):
    """From the main menu: "Declaração" > "Importação", the import window."""
    declaration_menu(tmux, "i", WINDOW, name)


def started_window(tmux, data, name="kv", **start):
    """The program started on the data folder (start: further arguments of Tmux.start)
    and the import window opened. Returns the status file."""
    status = tmux.start(name, data, **start)
    main_menu_shown(tmux, name, start.get("terminal") or "00")
    open_window(tmux, name)
    return status


def authority_item(tmux, name="kv"):
    """The window's menu > "Receita 2023 ou 2024" > "Receita", up to its folder dialog."""
    walk(tmux, ("M-F10", WINDOW), ("Right", "Receita 2023 ou 2024"),
         ("r", "Drive e a Pasta  Receita"), name=name)


def folders(tmux, origin, dest, name="kv"):
    """The folder dialog filled, passed once and left with Esc."""
    replace_field(tmux, origin, name)
    replace_field(tmux, dest, name)
    time.sleep(0.3)
    tmux.send(name, "Escape")


def authority_to_pick(tmux, origin, dest, name="kv"):
    """The "Receita" item over the origin into dest, up to the pick list."""
    authority_item(tmux, name)
    folders(tmux, origin, dest, name)


def all_marked(tmux, marked_row, *names, pause=0.0, name="kv"):
    """In the pick list (once it shows the names): Alt+"+" marks everyone, the row
    `marked_row` shows the mark, and Esc (after `pause` seconds) starts the run."""
    tmux.wait_for(name, PICK)
    for shown in names:
        tmux.wait_for(name, shown)
    tmux.send(name, "M-+")
    tmux.wait_for(name, marked_row)
    if pause:
        time.sleep(pause)
    tmux.send(name, "Escape")


def back_to_window(tmux, box, key="Enter", name="kv"):
    """The key closes the box that shows `box` over the import window: the box's text goes
    and the window shows. The window's title is on the screen under the box all along, so
    only the box's going tells that the key was taken."""
    tmux.send(name, key)
    tmux.wait_gone(name, box)
    tmux.wait_for(name, WINDOW)


def window_left(tmux, status, name="kv"):
    """Esc leaves the import window; from the main menu the program ends."""
    tmux.send(name, "Escape")
    tmux.wait_gone(name, WINDOW)
    main_menu_shown(tmux, name)
    leave(tmux, name, status)

