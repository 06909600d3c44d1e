'use strict';
// A weekly meeting in a zone, built from values: every Tuesday at 10:00 in Berlin. The wall
// time stays 10:00 across the change to summer time (31 March 2024), so the UTC time moves
// from 09:00 to 08:00.
const { RRule, RRuleSet, Frequency, Weekday } = require('..');
const { floating, split, toDate, toISO } = require('./tuples.js');

// The start is a floating wall time with the zone beside it: "10:00 in Berlin". (A UTC start
// would keep the meeting at one UTC time instead, moving it in Berlin.) The start is an
// occurrence only if the rule produces it, so it should be a Tuesday itself.
function weeklyMeeting(zone, [year, month, day], [hour, minute], weekday, count) {
  const rule = new RRule(Frequency.Weekly, null, count, null, null, [weekday]);
  return new RRuleSet(floating(year, month, day, hour, minute), zone, null, [rule]);
}

// Each occurrence as its local time (with the offset in force) and as UTC.
const schedule = (set) => split(set.all()).map((occurrence) => ({
  local: toISO(occurrence),
  utc: toDate(occurrence).toISOString().replace('.000', ''),
}));

module.exports = { weeklyMeeting, schedule };

if (require.main === module) {
  const meeting = weeklyMeeting('Europe/Berlin', [2024, 3, 19], [10, 0], Weekday.Tuesday, 4);
  console.log(meeting.toString());
  for (const { local, utc } of schedule(meeting)) console.log(`  ${local}  ${utc}`);
}
