-- A match's accepted turns for its record, the players' analytics events, and the answers of
-- writes that carry a client request id (status NULL until the answer is kept).
CREATE TABLE match_turns (
  match_id TEXT COLLATE "C" NOT NULL,
  number INTEGER NOT NULL,
  source TEXT NOT NULL,
  target TEXT NOT NULL,
  PRIMARY KEY (match_id, number));

CREATE TABLE analytics_batches (
  playfab_id TEXT COLLATE "C" NOT NULL,
  batch_id TEXT COLLATE "C" NOT NULL,
  day TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY (playfab_id, batch_id));
CREATE TABLE analytics_events (
  playfab_id TEXT COLLATE "C" NOT NULL,
  day TEXT COLLATE "C" NOT NULL,
  name TEXT COLLATE "C" NOT NULL,
  time BIGINT NOT NULL,
  parameters TEXT NOT NULL);
CREATE INDEX analytics_events_player_day ON analytics_events (playfab_id, day);
CREATE INDEX analytics_events_day ON analytics_events (day, name);

CREATE TABLE request_replies (
  playfab_id TEXT COLLATE "C" NOT NULL,
  request_id TEXT COLLATE "C" NOT NULL,
  fingerprint TEXT NOT NULL,
  created BIGINT NOT NULL,
  status INTEGER,
  body TEXT,
  PRIMARY KEY (playfab_id, request_id));
CREATE INDEX request_replies_created ON request_replies (created);
