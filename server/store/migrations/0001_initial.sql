-- The PostgreSQL store's first schema: every table the SQLite store has, keys compared
-- byte by byte ("C") as SQLite does, names and e-mails unique regardless of ASCII case.
CREATE TABLE accounts (
  playfab_id TEXT COLLATE "C" PRIMARY KEY,
  entity_id TEXT COLLATE "C" NOT NULL UNIQUE,
  created BIGINT NOT NULL,
  last_login BIGINT,
  display_name TEXT COLLATE "C",
  username TEXT COLLATE "C",
  email TEXT COLLATE "C",
  password_hash TEXT,
  android_device_id TEXT COLLATE "C" UNIQUE,
  device_model TEXT,
  device_os TEXT,
  device_sealed TEXT);
CREATE UNIQUE INDEX accounts_display_name ON accounts (lower(display_name));
CREATE UNIQUE INDEX accounts_username ON accounts (lower(username));
CREATE UNIQUE INDEX accounts_email ON accounts (lower(email));

CREATE TABLE sessions (
  token_hash TEXT COLLATE "C" PRIMARY KEY,
  playfab_id TEXT COLLATE "C" NOT NULL REFERENCES accounts (playfab_id),
  expires BIGINT NOT NULL,
  ends BIGINT NOT NULL,
  login TEXT COLLATE "C");
CREATE INDEX sessions_expires ON sessions (expires);
CREATE INDEX sessions_player ON sessions (playfab_id);
CREATE INDEX sessions_login ON sessions (login);

CREATE TABLE recovery_tokens (
  token_hash TEXT COLLATE "C" PRIMARY KEY,
  playfab_id TEXT COLLATE "C" NOT NULL REFERENCES accounts (playfab_id),
  expires BIGINT NOT NULL);

CREATE TABLE identities (
  kind TEXT COLLATE "C" NOT NULL,
  issuer TEXT COLLATE "C" NOT NULL,
  subject TEXT COLLATE "C" NOT NULL,
  playfab_id TEXT COLLATE "C" NOT NULL REFERENCES accounts (playfab_id),
  name TEXT,
  PRIMARY KEY (kind, issuer, subject));
CREATE UNIQUE INDEX identities_account ON identities (playfab_id, kind);

CREATE TABLE entity_objects (
  entity_id TEXT COLLATE "C" NOT NULL,
  name TEXT COLLATE "C" NOT NULL,
  json TEXT NOT NULL,
  PRIMARY KEY (entity_id, name));
CREATE TABLE entity_versions (
  entity_id TEXT COLLATE "C" PRIMARY KEY,
  version BIGINT NOT NULL);

CREATE TABLE tree (
  path TEXT COLLATE "C" PRIMARY KEY,
  value TEXT NOT NULL);

CREATE TABLE tickets (
  id TEXT COLLATE "C" PRIMARY KEY,
  queue TEXT COLLATE "C" NOT NULL,
  playfab_id TEXT COLLATE "C" NOT NULL,
  created BIGINT NOT NULL,
  give_up BIGINT NOT NULL,
  status INTEGER NOT NULL,
  match_id TEXT COLLATE "C",
  cancel_reason TEXT);
CREATE INDEX tickets_waiting ON tickets (queue, status, created);
CREATE INDEX tickets_player ON tickets (playfab_id, status);

CREATE TABLE matches (
  id TEXT COLLATE "C" PRIMARY KEY,
  rule_set TEXT NOT NULL,
  member_a TEXT COLLATE "C" NOT NULL,
  member_b TEXT COLLATE "C" NOT NULL,
  prepared_a INTEGER NOT NULL,
  prepared_b INTEGER NOT NULL,
  phase INTEGER NOT NULL,
  player1 BIGINT NOT NULL,
  player2 BIGINT NOT NULL,
  kings BIGINT NOT NULL,
  on_turn INTEGER NOT NULL,
  empty_turns INTEGER NOT NULL,
  turns INTEGER NOT NULL,
  turn_began BIGINT NOT NULL,
  last_updated BIGINT NOT NULL,
  ended BIGINT NOT NULL);
CREATE INDEX matches_ended ON matches (phase, ended);
CREATE TABLE match_data (
  match_id TEXT COLLATE "C" NOT NULL,
  key TEXT COLLATE "C" NOT NULL,
  value TEXT NOT NULL,
  last_updated BIGINT NOT NULL,
  last_updated_by TEXT NOT NULL,
  PRIMARY KEY (match_id, key));

-- seq keeps outcomes of one millisecond in the order they were recorded.
CREATE TABLE outcomes (
  seq BIGSERIAL PRIMARY KEY,
  match_id TEXT COLLATE "C" NOT NULL,
  rule_set TEXT NOT NULL,
  player_a TEXT COLLATE "C" NOT NULL,
  player_b TEXT COLLATE "C" NOT NULL,
  winner TEXT COLLATE "C",
  reason TEXT NOT NULL,
  turns INTEGER NOT NULL,
  time BIGINT NOT NULL);
CREATE INDEX outcomes_a ON outcomes (player_a);
CREATE INDEX outcomes_b ON outcomes (player_b);
CREATE TABLE scored_results (
  result_id TEXT COLLATE "C" NOT NULL,
  playfab_id TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY (result_id, playfab_id));

CREATE TABLE friends (
  first TEXT COLLATE "C" NOT NULL,
  second TEXT COLLATE "C" NOT NULL,
  link INTEGER NOT NULL,
  requester INTEGER NOT NULL,
  request_accepted INTEGER NOT NULL,
  invite INTEGER NOT NULL,
  inviter INTEGER NOT NULL,
  rule_set TEXT NOT NULL,
  invite_sent BIGINT NOT NULL,
  invite_answered BIGINT NOT NULL,
  match_created INTEGER NOT NULL,
  PRIMARY KEY (first, second));
