-- The initial store that every account's database is copied from. It holds the current layout and no
-- information row, so a fresh copy takes the running program's version without upgrading.
CREATE TABLE `note` (`id` INTEGER PRIMARY KEY NOT NULL, `comments_count` INTEGER, `event_happen_datetime` INTEGER,
  `last_update_timestamp` INTEGER, `type` INTEGER, `resource_type` INTEGER, `status` INTEGER,
  `owner_user_id` INTEGER, `resource` TEXT, `content` TEXT, `mood` INTEGER, `location` TEXT,
  `location_name` TEXT);
CREATE INDEX `note_event_happen_datetime` ON `note` (`event_happen_datetime`);

CREATE TABLE `favorite` (`id` INTEGER PRIMARY KEY  NOT NULL ,`status` INTEGER,`date` INTEGER DEFAULT (null) ,`last_update_timestamp` INTEGER DEFAULT (null) ,`desc` TEXT DEFAULT '' ,`type` INTEGER,`create_timestamp` INTEGER DEFAULT (null) ,`owner_user_id` INTEGER);
CREATE INDEX `favorite_date` ON `favorite` (`date`);

CREATE TABLE `message` (`id` INTEGER PRIMARY KEY NOT NULL, `msg_to_content_id` INTEGER,
  `msg_to_content_type` INTEGER, `message_type` INTEGER, `message_id` INTEGER, `content` TEXT,
  `subContent` TEXT, `url` TEXT, `create_timestamp` INTEGER, `expires` INTEGER, `is_read` INTEGER DEFAULT 0);
CREATE INDEX `message_type_time` ON `message` (`message_type`, `create_timestamp`);

CREATE TABLE `comment` (`id` INTEGER PRIMARY KEY NOT NULL, `content` TEXT, `comment_to_note_id` INTEGER,
  `comment_to_comment_id` INTEGER, `type` INTEGER, `create_timestamp` INTEGER, `owner_user_id` INTEGER);
CREATE INDEX `comment_note` ON `comment` (`comment_to_note_id`);

-- mood and the place are kept so a failed post that becomes a draft loses nothing; `sending` marks the row of a
-- note still on its way to the service.
CREATE TABLE `draft` (`id` INTEGER PRIMARY KEY NOT NULL, `note_id` INTEGER, `event_happen_datetime` INTEGER,
  `create_timestamp` INTEGER, `type` INTEGER, `resource_type` INTEGER, `resource` TEXT, `mood` INTEGER,
  `location` TEXT, `location_name` TEXT, `sending` INTEGER);

CREATE TABLE `quote` (`id` INTEGER PRIMARY KEY NOT NULL, `date` INTEGER, `content` TEXT);
CREATE INDEX `quote_date` ON `quote` (`date`);

CREATE  TABLE `plugin` (`id` INTEGER PRIMARY KEY  NOT NULL  UNIQUE , `title` TEXT, `icon` TEXT, `url` TEXT, `is_new` INTEGER, `extension` TEXT);

CREATE TABLE `bird` (`id` INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL UNIQUE , `type` INTEGER,`create_timestamp` INTEGER, `is_read` INTEGER DEFAULT 0, `content` TEXT, `msg_to_id` INTEGER, `msg_content_id` INTEGER);
CREATE INDEX `bird_type_time` ON `bird` (`type`, `is_read`, `create_timestamp`);

CREATE TABLE `info` (`id` INTEGER PRIMARY KEY NOT NULL, `version` TEXT, `last_sync_time` INTEGER,
  `last_update_count` INTEGER);
