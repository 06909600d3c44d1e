// The ES module face of the package: the same objects as require('vorelane'), as named
// exports, and the whole module object as the default export.
import addon from './index.js';

export const { RRule, RRuleSet, RRuleSetIterator, RDate, ExDate, Frequency, Weekday, Month } =
  addon;
export default addon;
