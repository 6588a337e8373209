#!/usr/bin/env python3
"""Writes the board template assets/Prefabs/Board.json.

The board picture Textures/BRD_Board is 1040 units square: a 32-unit frame around 8x8 squares
of 122. Square (X, Y), X the column from the left and Y the row from the bottom, is dark when
X + Y is even. Every dark square gets a square object "Slot_C3" (tag "TokenSlot"); the 24 men
start on rows 1 to 3 (Player2, the local player) and 6 to 8 (Player1), named after their
colour and start square ("Token_W_C3", "Token_B_F6", tag "Token"). Squares and tokens share one
frame of reference, so a token moves onto a square by taking the square's position.

The template shows the local player with white; the match recolours the tokens for the stored
colour choice. Run from anywhere: python3 tools/assets/make-board.py
"""

import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "Prefabs", "Board.json")

BOARD = 1040
FRAME = 32
SQUARE = 122
TOKEN = 110


def name(x, y):
    return "ABCDEFGH"[x - 1] + str(y)


def centre(x, y):
    # Canvas units from the board's top-left corner, y growing downwards.
    return [FRAME + SQUARE * (x - 1) + SQUARE // 2, FRAME + SQUARE * (8 - y) + SQUARE // 2]


def placed(x, y, size):
    return {"anchor": "topLeft", "pos": centre(x, y), "size": [size, size]}


def dark_squares(rows):
    return [(x, y) for y in rows for x in range(1, 9) if (x + y) % 2 == 0]


def slot(x, y):
    return {"name": "Slot_" + name(x, y), "tag": "TokenSlot", "rect": placed(x, y, SQUARE),
            "components": [{"type": "TokenSlot", "PosX": x, "PosY": y}]}


def token(x, y, owner):
    white = owner == "Player2"
    return {"name": "Token_" + ("W_" if white else "B_") + name(x, y), "tag": "Token",
            "rect": placed(x, y, TOKEN),
            "components": [
                {"type": "Image", "sprite": "Textures/TKN_" + ("WHT" if white else "BLK") + "_Man"},
                {"type": "Token", "Owner": owner, "PosX": x, "PosY": y, "State": "Normal"}]}


def board():
    slots = [slot(x, y) for x, y in dark_squares(range(1, 9))]
    tokens = ([token(x, y, "Player2") for x, y in dark_squares(range(1, 4))] +
              [token(x, y, "Player1") for x, y in dark_squares(range(6, 9))])
    # The containers stretch over the board, so their children's positions are board units.
    return {"name": "Board", "rect": {"anchor": "center", "size": [BOARD, BOARD]},
            "components": [{"type": "Image", "sprite": "Textures/BRD_Board"}],
            "children": [{"name": "Slots", "children": slots},
                         # The last turn's squares, between the squares and the tokens.
                         {"name": "LastMove", "components": [{"type": "LastMoveMarks"}]},
                         {"name": "Tokens", "tag": "Tokens", "children": tokens}]}


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    # One square or token a line, so the file stays short and a diff shows what moved.
    root = board()
    containers = root.pop("children")
    head = json.dumps(root, separators=(", ", ": "))[:-1]
    lines = [head + ', "children": [']
    for i, container in enumerate(containers):
        comma = "," if i + 1 < len(containers) else ""
        if "children" not in container:
            lines.append("  " + json.dumps(container, separators=(", ", ": ")) + comma)
            continue
        children = container.pop("children")
        lines.append("  " + json.dumps(container, separators=(", ", ": "))[:-1] +
                     ', "children": [')
        lines.append(",\n".join("    " + json.dumps(c, separators=(", ", ": ")) for c in children))
        lines.append("  ]}" + comma)
    lines.append("]}")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
