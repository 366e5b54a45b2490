export interface Organization {
  id: string;
  name: string;
  join_code: string;
  created_at: string;
  [member: string]: unknown;
}

export interface CurrentUserData {
  organization?: Organization | null;
}

export interface MachineRegistration {
  machine_token: string;
}
