#!/usr/bin/env python3
"""Plays a match against the computer by taps, from the main menu, and writes the script.

Each round runs the game headless with the script so far (the seed and the held clock make the
run repeatable), replays the logged steps through checkers-replay, and appends the taps of the
local player's next turn. The finished script is a plain headless script.

    play-by-taps.py --game build/src/app/checkers --replay build/tests/integration/checkers-replay \
        --rules english --difficulty 3 --turns 20 --out run.txt
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TOGGLES = {1: "Toggle_Easy", 2: "Toggle_Normal", 3: "Toggle_Hard"}


def run_game(args, lines, data_dir):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(lines + ["quit"]) + "\n")
        path = f.name
    shutil.rmtree(data_dir, ignore_errors=True)
    r = subprocess.run([args.game, "--headless", "--data-dir", data_dir, "--seed", str(args.seed),
                        "--script", path], capture_output=True, text=True)
    if r.returncode != 0:
        os.replace(path, args.out + ".failed")
        sys.exit("game run failed (%d), script in %s.failed:\n%s"
                 % (r.returncode, args.out, r.stderr[-3000:]))
    os.unlink(path)
    return r.stderr


def replay(args, steps):
    r = subprocess.run([args.replay, args.rules], input="\n".join(steps) + "\n",
                       capture_output=True, text=True)
    out = r.stdout.split("\n")
    if r.returncode != 0:
        sys.exit("replay refused: " + out[0])
    return out[0], [tuple(l.split()) for l in out[1:] if l]


def pick(moves):
    # Captures are forced anyway; otherwise push the most advanced token on, to reach a crowning.
    row = lambda sq: int(sq[1])
    return max(moves, key=lambda m: (abs(row(m[1]) - row(m[0])), row(m[1]), m))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--replay", required=True)
    p.add_argument("--rules", choices=["brazilian", "english"], default="brazilian")
    p.add_argument("--difficulty", type=int, choices=[1, 2, 3], default=2)
    p.add_argument("--turns", type=int, default=20)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True)
    args = p.parse_args()
    data_dir = tempfile.mkdtemp(prefix="play-by-taps-")

    lines = ['wait-until-log "State changed: LoadingScreen -> MainMenu" 5', "wait 0.6"]
    if args.rules == "english":
        lines += ["tap object Canvas/Button_Next", "wait 0.6"]
    lines += ["tap object Canvas/Difficulty/" + TOGGLES[args.difficulty],
              "tap object Canvas/Button_NewGame",
              'wait-until-log "State changed: MainMenu -> Game" 5', "wait 3"]
    turns = 0
    while turns < args.turns:
        log = run_game(args, lines, data_dir)
        steps = [l for l in log.split("\n") if ") Action: " in l or "Match started, " in l]
        state, moves = replay(args, steps)
        if state == "over":
            lines += ['wait-until-log "State changed: Game -> Result" 30', "wait 1"]
            break
        if state == "not started":
            lines += ["wait 1"]
            continue
        # The computer's step (and its animation) must be over before the player taps.
        wait_for_turn = ['wait-until-log "Player switch -> Player2" 60', "wait 1"]
        if state == "turn Player1":
            lines += wait_for_turn
            continue
        if ") Action: " in "".join(steps) and lines[-2:] != wait_for_turn:
            lines += wait_for_turn
        last = None
        while state == "turn Player2":
            move = pick(moves)
            if move[0] != last:
                lines.append("tap token " + move[0])
            lines += ["tap square " + move[1], 'expect-log "(Player2) Action: %s -> %s"' % move,
                      "wait 0.8"]
            steps.append("(Player2) Action: %s -> %s" % move)
            last = move[1]
            state, moves = replay(args, steps)
        turns += 1
        print("turn %d: %s" % (turns, steps[-1]), file=sys.stderr)
    shutil.rmtree(data_dir, ignore_errors=True)
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
